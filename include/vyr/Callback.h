#pragma once

#include <boost/function.hpp>

#include <concepts>
#include <utility>

namespace vyr {

/// Something to call, and whether an event should go on calling it after the first time.
///
/// Calling an empty one throws boost::bad_function_call. Events know a callback by its address, so a listener keeps its
/// callback as a member.
template <typename... Args>
class CallbackT {
public:
    CallbackT() = default;

    template <typename Function>
    CallbackT(Function function, bool isRepeating = true) requires std::invocable<Function&, Args...>
        : m_isRepeating(isRepeating), m_function(std::move(function)) {}

    void operator()(Args... args) const { m_function(std::forward<Args>(args)...); }

    explicit operator bool() const { return !m_function.empty(); }
    [[nodiscard]] bool isRepeating() const { return m_isRepeating; }

private:
    bool m_isRepeating = true;
    boost::function<void(Args...)> m_function;
};

using Callback = CallbackT<>;

template <typename A>
using Callback1 = CallbackT<A>;

template <typename A, typename B>
using Callback2 = CallbackT<A, B>;

template <typename A, typename B, typename C>
using Callback3 = CallbackT<A, B, C>;

} // namespace vyr
