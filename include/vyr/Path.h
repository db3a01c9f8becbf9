#pragma once

#include <vyr/Name.h>

#include <iosfwd>
#include <string>

namespace vyr {

/// The address of an object, a model or a resource: names joined by points, as in "Scene.particles.mass".
///
/// Paths are interned like names. Making one from a text takes a lock, and any thread may do it; copying, comparing and
/// walking them take none. One leading "@" is dropped. Two points in a row enclose an empty name.
class VYR_EXPORT Path {
public:
    constexpr Path() = default;
    Path(const char* text) { init(text); }
    Path(const std::string& text) { init(text.c_str()); }

    [[nodiscard]] bool empty() const { return m_head.empty() && !m_tail; }
    [[nodiscard]] bool hasTail() const { return m_tail != nullptr; }

    /// The first name.
    [[nodiscard]] Name root() const { return m_head; }

    /// The last name.
    [[nodiscard]] Name back() const;

    /// The path without its first name.
    [[nodiscard]] Path tail() const { return m_tail ? *m_tail : Path(); }

    /// The path without its last name.
    [[nodiscard]] Path base() const;

    [[nodiscard]] const char* c_str() const { return m_text; }
    [[nodiscard]] VyrString str() const { return m_text; }

    bool operator==(const Path& other) const { return m_head == other.m_head && m_tail == other.m_tail; }

    /// Joins with a point. A name with points in it adds several names.
    Path operator+(const char* text) const;
    Path operator+(const std::string& text) const { return *this + text.c_str(); }
    Path operator+(const Name& name) const { return *this + name.c_str(); }
    Path operator+(const Path& other) const { return empty() ? other : *this + other.c_str(); }

    [[nodiscard]] std::uint32_t hash() const;

private:
    class Cache;

    Path(const Name& head, const Path* tail, const char* text) : m_head(head), m_tail(tail), m_text(text) {}

    void init(const char* text);

    Name m_head;
    const Path* m_tail = nullptr; ///< In the cache, as is the text.
    const char* m_text = "";
};

VYR_EXPORT std::ostream& operator<<(std::ostream& stream, const Path& path);

} // namespace vyr
