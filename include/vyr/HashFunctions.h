#pragma once

#include <vyr/Export.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vyr {

/// The first odd number from |n| on that has no divisor: a prime, or 1.
[[nodiscard]] VYR_EXPORT std::int32_t nextPrime(std::int32_t n);

/// How the hash tables hash and compare their keys unless told otherwise.
///
/// It knows integers, enumerations, pointers, texts and pairs. A `const char*` counts as a text, not as a pointer. Any
/// other class offers a member `std::uint32_t hash() const`. The order in which a table is walked follows from these
/// functions, and shows in the library's output.
struct DefaultHashFunctions {
    template <typename Key>
    [[nodiscard]] static std::uint32_t hash(const Key& key) {
        if constexpr (std::is_convertible_v<const Key&, std::string_view>)
            return hashText(key);
        else if constexpr (std::is_pointer_v<Key>)
            return mix64(reinterpret_cast<std::uintptr_t>(key));
        else if constexpr (!std::is_integral_v<Key> && !std::is_enum_v<Key>)
            return key.hash();
        else if constexpr (sizeof(Key) > sizeof(std::uint32_t))
            return mix64(static_cast<std::uint64_t>(key));
        else
            return mix32(static_cast<std::uint32_t>(key));
    }

    template <typename First, typename Second>
    [[nodiscard]] static std::uint32_t hash(const std::pair<First, Second>& key) {
        return combine(hash(key.first), hash(key.second));
    }

    template <typename Key>
    [[nodiscard]] static bool equal(const Key& a, const Key& b) {
        if constexpr (std::is_pointer_v<Key> && std::is_convertible_v<Key, const char*>)
            return std::strcmp(a, b) == 0;
        else
            return a == b;
    }

    template <typename First, typename Second>
    [[nodiscard]] static bool equal(const std::pair<First, Second>& a, const std::pair<First, Second>& b) {
        return equal(a.first, b.first) && equal(a.second, b.second);
    }

    /// Folds the hash of one more member into the hash of those before it.
    [[nodiscard]] static constexpr std::uint32_t combine(std::uint32_t seed, std::uint32_t next) {
        return seed ^ (next + 0x9e3779b9 + (seed << 6) + (seed >> 2));
    }

private:
    static constexpr std::uint32_t hashText(std::string_view text) {
        std::uint32_t result = 0;
        for (const char byte : text)
            result = result * 37 + static_cast<std::uint32_t>(static_cast<signed char>(byte));
        return result;
    }

    static constexpr std::uint32_t mix32(std::uint32_t key) {
        key = ~key + (key << 15);
        key ^= key >> 12;
        key *= 5;
        key ^= key >> 4;
        key *= 2057;
        return key ^ (key >> 16);
    }

    static constexpr std::uint32_t mix64(std::uint64_t key) {
        key = ~key + (key << 18);
        key ^= key >> 31;
        key *= 21;
        key ^= key >> 11;
        key *= 65;
        return static_cast<std::uint32_t>(key ^ (key >> 22));
    }
};

} // namespace vyr
