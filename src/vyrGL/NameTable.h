#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace vyrGL::detail {

/// The numbers that the texts of a kernel file stand for, such as the GL enumerants that their names name.
template <std::size_t N>
using NameTable = std::array<std::pair<std::string_view, std::uint32_t>, N>;

/// Null when the table does not have the name. Names are compared exactly: "gl_true" is not "GL_TRUE".
template <std::size_t N>
[[nodiscard]] const std::uint32_t* find(const NameTable<N>& table, std::string_view name) {
    for (const auto& [each, value] : table) {
        if (each == name)
            return &value;
    }
    return nullptr;
}

} // namespace vyrGL::detail
