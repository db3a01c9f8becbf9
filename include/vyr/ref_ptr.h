#pragma once

#include <vyr/Referenced.h>

#include <concepts>
#include <utility>

namespace vyr {

/// Holds one counted reference to a Referenced object.
///
/// The count lies in the object, so a ref_ptr converts freely to and from a plain pointer. Operations that only use
/// an object take a plain pointer; whoever keeps it holds a ref_ptr.
template <typename T>
class ref_ptr {
public:
    constexpr ref_ptr() = default;

    ref_ptr(T* object) : m_object(object) {
        if (m_object)
            m_object->reference();
    }

    ref_ptr(const ref_ptr& other) : ref_ptr(other.m_object) {}
    ref_ptr(ref_ptr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

    template <typename Derived>
    ref_ptr(const ref_ptr<Derived>& other) requires std::convertible_to<Derived*, T*> : ref_ptr(other.get()) {}

    ~ref_ptr() {
        if (m_object)
            std::exchange(m_object, nullptr)->unreference();
    }

    /// The old object is released last, so it may be what keeps the new one alive.
    ref_ptr& operator=(ref_ptr other) noexcept {
        swap(other);
        return *this;
    }

    void reset(T* object = nullptr) { *this = object; }
    void swap(ref_ptr& other) noexcept { std::swap(m_object, other.m_object); }

    /// Lets go of the object without deleting it, so that a factory can return it as it would a new one.
    [[nodiscard]] T* release() {
        if (m_object)
            m_object->unreference_nodelete();
        return std::exchange(m_object, nullptr);
    }

    [[nodiscard]] T* get() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    operator T*() const { return m_object; }

private:
    T* m_object = nullptr;
};

} // namespace vyr
