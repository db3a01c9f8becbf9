#pragma once

#include <vyr/ref_ptr.h>

namespace vyr {

/// Points at a Referenced object without keeping it alive, and reads null once it has died.
///
/// It changes the object's list of observers, so only one thread at a time may aim at an object or let go of it.
template <typename T>
class observer_ptr : public Observer {
public:
    observer_ptr() = default;
    observer_ptr(T* object) { reset(object); }

    template <typename Derived>
    observer_ptr(const ref_ptr<Derived>& object) requires std::convertible_to<Derived*, T*>
        : observer_ptr(object.get()) {}

    observer_ptr(const observer_ptr& other) : observer_ptr(other.m_object) {}
    ~observer_ptr() override { reset(); }

    observer_ptr& operator=(const observer_ptr& other) {
        reset(other.m_object);
        return *this;
    }

    void reset(T* object = nullptr) {
        if (m_object)
            m_object->removeObserver(this);
        m_object = object;
        if (m_object)
            m_object->addObserver(this);
    }

    [[nodiscard]] T* get() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    operator T*() const { return m_object; }

    void objectDeleted(void* /*object*/) override { m_object = nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace vyr
