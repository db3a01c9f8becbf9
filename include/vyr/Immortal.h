#pragma once

#include <utility>

namespace vyr {

/// Holds a static object whose destructor never runs.
///
/// The singletons go down after every other static object has been destroyed, so whatever they may still touch then
/// has to be immortal. What it owns stays reachable, and is no leak to a leak checker.
///
///     Registry& registry() {
///         static Immortal<Registry> s_registry;
///         return *s_registry;
///     }
template <typename T>
class Immortal {
public:
    template <typename... Args>
    constexpr explicit Immortal(Args&&... args) : m_object(std::forward<Args>(args)...) {}
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;
    constexpr ~Immortal() {}

    T& operator*() { return m_object; }
    T* operator->() { return &m_object; }

private:
    union {
        T m_object;
    };
};

} // namespace vyr
