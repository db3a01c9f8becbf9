#pragma once

#include <vyr/Callback.h>
#include <vyr/Name.h>
#include <vyr/Vector.h>

#include <algorithm>

namespace vyr {

/// A named list of callbacks that are all called when it is triggered.
///
/// The event does not own them: remove a callback before it is destroyed. A callback may add and remove callbacks,
/// itself included, while it is being called; none is skipped or called twice for it. Emptying the list keeps the
/// trigger's place in it, so that the trigger goes on only with callbacks added beyond that place. An event does not
/// lock.
template <typename CallbackType>
class EventT {
public:
    using CallbackList = VectorPOD<const CallbackType*>;

    EventT() : EventT("Event") {}
    explicit EventT(const Name& name) : m_name(name) {}

    /// Added during a trigger, it is still called by that trigger. Added twice, it is called twice.
    void addCallback(const CallbackType* callback) { m_callbacks.push_back(callback); }

    /// Added during a trigger, it waits for the next one.
    void addCallbackFirst(const CallbackType* callback) {
        m_callbacks.insert(0, callback);
        ++m_next;
    }

    /// Removes the first occurrence, if there is one.
    void removeCallback(const CallbackType* callback) {
        const std::size_t index = indexOf(callback);
        if (index == m_callbacks.size())
            return;
        m_callbacks.erase(index);
        if (index < m_next)
            --m_next;
    }

    void removeAllCallbacks() { m_callbacks.clear(Container::ADAPTIVE_SHRINK); }

    [[nodiscard]] bool containsCallback(const CallbackType* callback) const {
        return indexOf(callback) != m_callbacks.size();
    }

    [[nodiscard]] std::size_t getNumCallbacks() const { return m_callbacks.size(); }
    [[nodiscard]] const CallbackList& getCallbacks() const { return m_callbacks; }
    [[nodiscard]] const Name& getName() const { return m_name; }

    /// Calls the callbacks in list order. One that does not repeat leaves the list just before its call, and the last
    /// one takes its place. An exception ends the trigger.
    template <typename... Args>
    void trigger(Args&&... args) {
        for (m_next = 0; m_next < m_callbacks.size();) {
            const CallbackType* callback = m_callbacks[m_next];
            if (callback->isRepeating())
                ++m_next;
            else
                m_callbacks.eraseFast(m_next);
            (*callback)(args...);
        }
    }

private:
    std::size_t indexOf(const CallbackType* callback) const {
        return static_cast<std::size_t>(std::find(m_callbacks.begin(), m_callbacks.end(), callback) -
                                        m_callbacks.begin());
    }

    CallbackList m_callbacks;
    Name m_name;
    std::size_t m_next = 0; ///< During a trigger, the first callback that it has not called yet.
};

using Event = EventT<Callback>;

template <typename A>
using Event1 = EventT<Callback1<A>>;

} // namespace vyr
