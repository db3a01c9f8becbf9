#pragma once

#include <vyr/object/Component.h>

namespace vyr {

/// Provides the component of one dotted path in code, instead of in a description file.
///
/// Derive from it, define one static object, and build the library with `vyr_add_plugin(Physics.Body Body.cpp)`. The
/// ComponentManager loads that when the path is first asked for.
class VYR_EXPORT AbstractComponentPlugin {
public:
    /// Replaces an earlier plug-in of that path.
    explicit AbstractComponentPlugin(const VyrString& path);

    /// A copy is not registered.
    AbstractComponentPlugin(const AbstractComponentPlugin&) = default;
    AbstractComponentPlugin& operator=(const AbstractComponentPlugin&) = default;

    /// Leaves the path without a plug-in, whichever one served it.
    virtual ~AbstractComponentPlugin();

    [[nodiscard]] virtual Component* create(Device* device) = 0;

    /// The model of what create() returns.
    [[nodiscard]] virtual Model* getModel() = 0;

    [[nodiscard]] const VyrString& getPath() const { return m_path; }

private:
    VyrString m_path;
};

} // namespace vyr
