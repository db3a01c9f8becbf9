#pragma once

#include <vyr/Callback.h>
#include <vyr/Export.h>
#include <vyr/math/Vec.h>

#include <cstdint>

// The library has no window of its own: the client's window code reports keys and the mouse here, and the library
// calls whoever has registered for them. Registering and triggering happen on one thread, normally the client's event
// loop. The registries do not own the callbacks: unregister one before it is destroyed.
namespace vyrIO {

/// A press is 0; a key event takes any other value for a release. Others are passed on as they are.
enum EventType : std::int32_t {
    PRESS = 0,
    RELEASE = 1,
};

/// Passed on as it is.
enum MouseButton : std::int32_t {
    LEFT_BUTTON = 0,
    MIDDLE_BUTTON = 1,
    RIGHT_BUTTON = 2,
};

using MouseCallback = vyr::Callback3<MouseButton, EventType, const vyr::Vec2T<double>&>;
using KeyboardCallback = vyr::Callback2<int, EventType>;

// Callbacks are called in the order they were registered. One that does not repeat is unregistered just before its
// call, and the last one takes its place. A callback may register and unregister others, and itself, during a trigger:
// none of the rest is skipped for it. An exception leaves the trigger, and the registry as it is then.

/// The same callback may be registered twice, and is then called twice.
VYR_EXPORT void registerMouseCallback(const MouseCallback* callback);

/// Removes the first occurrence, if there is one.
VYR_EXPORT void unregisterMouseCallback(const MouseCallback* callback);

VYR_EXPORT void triggerMouseEvent(MouseButton button, EventType type, const vyr::Vec2T<double>& position);

/// For one key code.
VYR_EXPORT void registerKeyboardCallback(int key, const KeyboardCallback* callback);

/// Removes the first occurrence, if there is one.
VYR_EXPORT void unregisterKeyboardCallback(int key, const KeyboardCallback* callback);

/// Calls the key's callbacks with the key code. A key that nobody registered for does nothing.
VYR_EXPORT void triggerKeyboardEvent(int key, EventType type);

} // namespace vyrIO
