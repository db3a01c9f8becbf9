#include <vyrIO/input/KeyEvent.h>

#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/task/Task.h>

#include "vyr/object/Descriptions.h"
#include "vyr/object/KeepAlive.h"

#include <algorithm>

namespace vyrIO {

using vyr::Path;
using vyr::ref_ptr;
using vyr::Task;

namespace {

const vyr::XmlLoaderRegistrator s_loader("Key", &KeyEvent::load);

/// That of the first character, which is taken as a signed byte.
int keyOf(const vyr::VyrString& name) {
    return name.empty() ? 0 : static_cast<signed char>(name.front());
}

} // namespace

KeyEvent::KeyEvent(const vyr::VyrString& name, const vyr::VyrString& text)
    : Object(name, nullptr), m_text(text), m_key(keyOf(name)), m_isListening(true) {
    registerKeyboardCallback(m_key, &m_keyCallback);
    m_state.setContext(this);
    m_toggle.setContext(this);
}

KeyEvent::KeyEvent(const KeyEvent& other) : Object(other), m_text(other.m_text), m_triggers(other.m_triggers) {
    m_state.set(other.m_state.get());
    m_toggle.set(other.m_toggle.get());
    m_state.setContext(this);
    m_toggle.setContext(this);
}

KeyEvent& KeyEvent::operator=(const KeyEvent& other) {
    if (this == &other)
        return *this;
    Object::operator=(other);
    m_state.set(other.m_state.get());
    m_toggle.set(other.m_toggle.get());
    m_text = other.m_text;
    m_triggers = other.m_triggers;
    return *this;
}

KeyEvent::~KeyEvent() {
    if (m_isListening)
        unregisterKeyboardCallback(m_key, &m_keyCallback);
}

KeyEvent* KeyEvent::load(vyr::TiXmlElement* element, vyr::Device* /*device*/) {
    ref_ptr<KeyEvent> event = new KeyEvent(vyr::requireAttribute(element, "name", "Must specify a key/name!"));
    event->configure(element);
    return event.release();
}

void KeyEvent::configure(vyr::TiXmlElement* element) {
    if (const char* name = element->Attribute("key"))
        setName(name);
}

void KeyEvent::rebind() {
    if (!getEnableRebind())
        return;
    m_state.rebind();
    m_toggle.rebind();
}

vyr::Object* KeyEvent::getResourceImpl(const Path& path, vyr::Model* model) {
    if (path.root() == "state")
        return &m_state;
    if (path.root() == "toggle")
        return &m_toggle;
    return Object::getResourceImpl(path, model);
}

void KeyEvent::addTrigger(Task* task) {
    m_triggers.push_back(task);
}

void KeyEvent::removeTrigger(Task* task) {
    const auto entry = std::find(m_triggers.begin(), m_triggers.end(), task);
    if (entry != m_triggers.end())
        m_triggers.erase(entry);
}

void KeyEvent::releaseTargets() {
    m_triggers.clear(vyr::Container::RELEASE_BUFFER);
}

// The triggers are those of the moment of the press, whatever they do to the list, or to this event.
void KeyEvent::keyCallback(int /*key*/, EventType type) {
    if (type != PRESS) {
        m_state.set(false);
        return;
    }
    const auto alive = vyr::keepAlive(this);
    for (Task* task : vyr::Vector<ref_ptr<Task>>(m_triggers))
        task->execute(true);
    m_state.set(true);
    m_toggle.set(!m_toggle.get());
}

} // namespace vyrIO
