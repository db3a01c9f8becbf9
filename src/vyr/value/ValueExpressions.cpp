/*
 * Turns the text of an expression into a value's content or source. setExpression tries the text
 * as a literal, a path, plain text for a String, a type name and last a function call, in that
 * order; a type name sets the format and leaves what is in its parentheses for another round.
 * Literals end in setFromText, and unknown names in callFunction, which binds the value to a new
 * FunctionValue.
 */
#include <vyr/Logger.h>
#include <vyr/value/AbstractValue.h>
#include <vyr/value/FunctionValue.h>

#include "vyr/value/Expressions.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vyr {

namespace {

constexpr std::array<std::string_view, 6> KEYWORDS = {"true", "false", "PI", "INFINITY", "InvalidIndex", "NULL"};

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\n\v\f\r";
    // Blank text gives npos twice: the first is capped at the size, and the second wraps to 0 when
    // 1 is added, so the result is empty.
    text.remove_prefix(std::min(text.find_first_not_of(BLANKS), text.size()));
    return text.substr(0, text.find_last_not_of(BLANKS) + 1);
}

[[noreturn]] void refuse(const AbstractValue& value, const char* reason, std::string_view expression) {
    throw std::runtime_error(value.getPath() + ": " + reason + ". Expression is '" + std::string(expression) + "'");
}

bool isLiteral(std::string_view text) {
    text = trimmed(text);
    // The first character decides for numbers, so "-x" counts as a literal too, while a keyword
    // has to match the whole text.
    return text.substr(0, 1).find_first_of("-0123456789") == 0 ||
           std::find(KEYWORDS.begin(), KEYWORDS.end(), text) != KEYWORDS.end();
}

} // namespace

VyrString expressionInBindText(const char* text) {
    return text && (isLiteral(text) || std::strchr(text, '(')) ? text : "";
}

// Each round takes one type name and its parentheses off the text.
void AbstractValue::setExpression(const VyrString& expression) {
    for (std::string_view whole = expression;;) {
        const std::string_view text = trimmed(whole);
        if (text.empty())
            return;

        if (isLiteral(text)) {
            if (!m_format)
                refuse(*this, "Can not have an implicitly typed literal for an auto-typed value", whole);
            return setFromText(VyrString(text));
        }
        if (text.starts_with('@'))
            return bind(Path(std::string(text)));
        // Untrimmed, so " ab " keeps its blanks; a literal or a path was already taken above, even
        // for a String.
        if (m_format && getType()->getName() == "String")
            return setFromText(VyrString(whole));

        const std::size_t opening = std::min(text.find('('), text.size());
        if (opening < text.size() && !text.ends_with(')'))
            refuse(*this, "Missing ')'", whole);
        const vyrData::AbstractType* type = vyrData::getType(VyrString(text.substr(0, opening)));
        if (!type)
            return callFunction(VyrString(text));
        if (!setFormat(type->getDefaultFormat()))
            return;

        // With a type T, "T" and "T()" give the default, while "T(5)" has its opening at 1 of 4
        // characters and leaves 1 character, "5", for the next round.
        if (opening + 2 >= text.size())
            return setDefaultValue();
        whole = text.substr(opening + 1, text.size() - opening - 2);
    }
}

void AbstractValue::callFunction(const VyrString& call) {
    if (m_format)
        setDefaultValue();
    const ref_ptr<FunctionValue> function = new FunctionValue(m_format, call);
    bind(function.get());

    // As a path would, its arguments are looked up at once where they can be.
    if (getEnableRebind())
        function->rebind();
}

void AbstractValue::setFromText(const VyrString& text) {
    if (const vyrData::AbstractFormat* ascii = getType()->getFormat("ascii"))
        setConverted(&text, ascii);
    else
        VYR_ERROR() << getPath() << ": Can not read '" << text << "', as the type '" << getType()->getName()
                    << "' has no ascii format";
}

} // namespace vyr
