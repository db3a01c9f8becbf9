/*
 * Splits a function signature into method, class and namespace, filled from the last part
 * backwards, so a short name leaves the namespace empty first.
 */
#include <vyr/ClassInformation.h>

#include <vyr/ConfigStrings.h>

namespace vyrStream {

namespace {

/// Without the argument list and the words in front of the name.
std::string qualifiedName(std::string signature) {
    const std::size_t arguments = signature.find('(');
    if (arguments == std::string::npos)
        return signature;
    signature.erase(arguments);
    // The arguments have to be gone by now, as blanks among them would mislead this search.
    if (const std::size_t blank = signature.rfind(' '); blank != std::string::npos)
        signature.erase(0, blank);
    vyrCFG::Trim(signature);
    return signature;
}

} // namespace

ClassInformation::ClassInformation(const char* signature) {
    if (!signature)
        return;
    vyr::Vector<std::string> tokens;
    vyrCFG::tokenizer(qualifiedName(signature), "::", tokens);

    auto token = tokens.rbegin();
    // `void a::b::C::run(int)` gives the method run, the class C and the namespace b; a is
    // dropped. `int main()` gives a method only.
    for (std::string* field : {&m_method, &m_class, &m_namespace}) {
        if (token != tokens.rend())
            *field = *token++;
    }
}

std::string ClassInformation::getClassType() const {
    return m_namespace.empty() ? m_class : m_namespace + "::" + m_class;
}

} // namespace vyrStream
