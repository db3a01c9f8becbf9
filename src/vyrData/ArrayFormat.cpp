#include <vyrData/Array.h>
#include <vyrData/format/Format.h>

namespace vyrData {

using vyr::VyrString;

namespace {

/// Every "Array<...>" type holds views of the rows of a buffer, whatever their elements, which are copied as they are.
struct Registration {
    Registration() {
        detail::registerContainerKind("Array", [](const VyrString& name) -> AbstractFormat* {
            return new Format<Array<int>>(name, "default", nullptr, true);
        });
    }
} const s_registration;

} // namespace

} // namespace vyrData
