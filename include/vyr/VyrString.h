#pragma once

#include <vyr/Export.h>

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vyr {

/// A std::string with printf-style formatting and a few more operations. <vyr/PyString.h> has many others.
class VYR_EXPORT VyrString : public std::string {
public:
    using std::string::replace;
    using std::string::string;

    VyrString() = default;

    /// A template, so that a type that converts to both kinds of string is not ambiguous.
    template <typename String> // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): only a std::string binds.
    VyrString(String&& text) requires std::same_as<std::remove_cvref_t<String>, std::string>
        : std::string(std::forward<String>(text)) {}

    /// The assignments of std::string that no conversion stands in for.
    template <typename Text>
    VyrString& operator=(Text text) requires std::same_as<Text, char> || std::same_as<Text, std::string_view> {
        std::string::operator=(text);
        return *this;
    }

    /// Numbers are written in the C locale, whichever one the program has set.
    [[nodiscard]] static VyrString format(const char* format, ...) VYR_PRINTF(1, 2);

    /// Sees the text only up to its first zero byte. Throws std::out_of_range for a position past that.
    [[nodiscard]] VyrString substr(size_type position = 0, size_type count = npos) const;

    [[nodiscard]] VyrString lower() const;

    /// Without the given characters at either end; without white space when none are given.
    [[nodiscard]] VyrString strip(const VyrString& characters = "") const;

    /// With the first `count` occurrences replaced, or all of them when it is negative.
    [[nodiscard]] VyrString replace(const VyrString& oldText, const VyrString& newText, int count = -1) const;
};

} // namespace vyr

template <>
struct std::hash<vyr::VyrString> : std::hash<std::string> {};
