#pragma once

#include <vyr/object/Object.h>

#include <boost/function.hpp>

namespace vyr {

/// Builds an object from an element. It may return null.
using XmlLoadFunction = boost::function<Object*(TiXmlElement*, Device*)>;

/// A static object of this class teaches Object::load() a tag, for good. A second loader for a tag ends the process.
///
///     const XmlLoaderRegistrator s_loader("Body", &Body::load);
///
/// The table is not locked: no other thread may load while a library that registers tags is being loaded.
class VYR_EXPORT XmlLoaderRegistrator {
public:
    XmlLoaderRegistrator(const VyrString& name, XmlLoadFunction loader);

    [[nodiscard]] static bool hasLoadFunction(const VyrString& tag);

    /// An empty function for an unknown tag. The reference holds until the next registration.
    [[nodiscard]] static const XmlLoadFunction& getLoadFunction(const VyrString& tag);
};

} // namespace vyr
