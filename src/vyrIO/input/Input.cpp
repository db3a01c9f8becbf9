#include <vyrIO/input/Input.h>

#include <vyr/Event.h>
#include <vyr/HashTable.h>
#include <vyr/Immortal.h>

#include <memory>

namespace vyrIO {

namespace {

using MouseEvent = vyr::EventT<MouseCallback>;
using KeyboardEvent = vyr::EventT<KeyboardCallback>;

// Key events may register and leave as late as the exit, so neither registry dies.

MouseEvent& mouseRegistry() {
    static vyr::Immortal<MouseEvent> s_registry("MouseEvent");
    return *s_registry;
}

/// A key's event does not move when others are added, even while it is being triggered.
vyr::HashTable<int, std::unique_ptr<KeyboardEvent>>& keyboardRegistry() {
    static vyr::Immortal<vyr::HashTable<int, std::unique_ptr<KeyboardEvent>>> s_registry;
    return *s_registry;
}

KeyboardEvent* findKeyboardEvent(int key) {
    auto& registry = keyboardRegistry();
    const auto entry = registry.find(key);
    return entry != registry.end() ? entry->value.get() : nullptr;
}

} // namespace

void registerMouseCallback(const MouseCallback* callback) {
    mouseRegistry().addCallback(callback);
}

void unregisterMouseCallback(const MouseCallback* callback) {
    mouseRegistry().removeCallback(callback);
}

void triggerMouseEvent(MouseButton button, EventType type, const vyr::Vec2T<double>& position) {
    mouseRegistry().trigger(button, type, position);
}

void registerKeyboardCallback(int key, const KeyboardCallback* callback) {
    KeyboardEvent* event = findKeyboardEvent(key);
    if (!event)
        event = keyboardRegistry().insert(key, std::make_unique<KeyboardEvent>("InputEvent"))->value.get();
    event->addCallback(callback);
}

void unregisterKeyboardCallback(int key, const KeyboardCallback* callback) {
    if (KeyboardEvent* event = findKeyboardEvent(key))
        event->removeCallback(callback);
}

void triggerKeyboardEvent(int key, EventType type) {
    if (KeyboardEvent* event = findKeyboardEvent(key))
        event->trigger(key, type);
}

} // namespace vyrIO
