#pragma once

#include <vyr/HashFunctions.h>
#include <vyr/VyrString.h>

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vyr {

/// An interned text: one pointer to the only copy there is of it, so names are copied and compared in one instruction.
///
/// Making one from a text takes a lock and a lookup, and any thread may do it. A name ends at the first zero byte. The
/// texts are freed by the last singleton to go down, and not before.
class VYR_EXPORT Name {
public:
    constexpr Name() = default;
    Name(const char* text) { init(text); }
    Name(const std::string& text) { init(text.c_str()); }

    [[nodiscard]] const char* c_str() const { return m_text; }
    [[nodiscard]] VyrString str() const { return {m_text, size()}; }
    operator VyrString() const { return str(); }
    operator std::string() const { return {m_text, size()}; }

    [[nodiscard]] std::size_t size() const {
        Length length = 0;
        std::memcpy(&length, m_text - sizeof(Length), sizeof(Length));
        return length;
    }

    [[nodiscard]] std::size_t length() const { return size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    char operator[](std::size_t index) const { return m_text[index]; }

    bool operator==(const Name& other) const { return m_text == other.m_text; }
    bool operator==(const char* text) const { return std::strcmp(m_text, text ? text : "") == 0; }
    bool operator==(const std::string& text) const { return std::string_view(m_text, size()) == text; }

    Name operator+(const char* text) const { return str() + text; }
    Name operator+(const Name& other) const { return *this + other.c_str(); }
    Name operator+(const std::string& text) const { return *this + text.c_str(); }
    friend Name operator+(const VyrString& text, const Name& name) { return text + name.c_str(); }

    /// Of the address, not of the characters, so it differs from run to run.
    [[nodiscard]] std::uint32_t hash() const { return DefaultHashFunctions::hash(static_cast<const void*>(m_text)); }

    class NameCacheCleanUp;

private:
    /// A shared text is its length, followed by its characters and a zero byte.
    using Length = std::uint32_t;

    static constexpr const char* getEmptyString() { return s_emptyString + sizeof(Length); }
    static const char* allocateSharedString(const char* text);
    static void deallocateSharedString(const char* text);

    void init(const char* text);

    static const char s_emptyString[sizeof(Length) + 1];

    const char* m_text = getEmptyString();
};

VYR_EXPORT std::ostream& operator<<(std::ostream& stream, const Name& name);

} // namespace vyr
