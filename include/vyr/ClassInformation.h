#pragma once

#include <vyr/Export.h>

#include <string>

namespace vyrStream {

/// The last three parts of a function's qualified name, taken from its signature as the compiler spells it.
///
/// "void ns::C::m(int a)" has the namespace ns, the class C and the method m. Parts that are missing stay empty.
struct VYR_EXPORT ClassInformation {
    ClassInformation() = default;
    explicit ClassInformation(const char* signature);

    /// The class, qualified by its namespace if it has one.
    [[nodiscard]] std::string getClassType() const;

    [[nodiscard]] bool valid() const { return !m_method.empty() && !m_class.empty(); }

    std::string m_namespace;
    std::string m_method;
    std::string m_class;
};

} // namespace vyrStream
