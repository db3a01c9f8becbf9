#pragma once

#include <vyr/task/TaskTrigger.h>
#include <vyr/value/Value.h>
#include <vyrIO/input/Input.h>

namespace vyr {
class Task;
} // namespace vyr

namespace vyrIO {

/// Follows one key: "state" is true while it is down, and "toggle" flips at each press. Each press first executes the
/// tasks that it triggers, one after the other, and then sets the values.
///
///     <Key name="j" key="jump"/>   <!-- listens to the key code of 'j', and is called "jump" -->
///
/// The key code is that of the first character of the name it was made with, as a signed byte; renaming it later
/// keeps the code. It listens from construction until it is destroyed, which is when the component or ref_ptr that
/// holds it lets go. It holds its trigger tasks.
class VYR_EXPORT KeyEvent : public vyr::Object, public vyr::TaskTrigger {
public:
    /// The text is kept, and nothing reads it.
    explicit KeyEvent(const vyr::VyrString& name, const vyr::VyrString& text = "");

    /// A copy has the values, the text and the triggers, but listens to no key.
    KeyEvent(const KeyEvent& other);
    KeyEvent& operator=(const KeyEvent& other);

    /// The loader of the tag "Key", which takes "name" and then "key".
    [[nodiscard]] static KeyEvent* load(vyr::TiXmlElement* element, vyr::Device* device);

    /// "key" renames it; the key code stays.
    void configure(vyr::TiXmlElement* element) override;

    /// Rebinds the two values.
    void rebind() override;

    /// Finds "state" and "toggle" by the first name of the path alone.
    [[nodiscard]] vyr::Object* getResourceImpl(const vyr::Path& path, vyr::Model* model) override;

    [[nodiscard]] int getKey() const { return m_key; }
    [[nodiscard]] bool isDown() const { return m_state.get(); }
    [[nodiscard]] bool getToggle() const { return m_toggle.get(); }
    [[nodiscard]] const vyr::VyrString& getText() const { return m_text; }

    /// Executed at each press, in the order added. A task added twice runs twice.
    void addTrigger(vyr::Task* task);

    /// Removes the first occurrence, if there is one.
    void removeTrigger(vyr::Task* task);
    [[nodiscard]] const vyr::Vector<vyr::ref_ptr<vyr::Task>>& getTriggers() const { return m_triggers; }

    void attachTask(vyr::Task* task) override { addTrigger(task); }
    void detachTask(vyr::Task* task) override { removeTrigger(task); }

protected:
    ~KeyEvent() override;

    void keyCallback(int key, EventType type);

    /// Lets go of the triggers.
    void releaseTargets() override;

private:
    vyr::Val<bool> m_state{"state", false};
    vyr::Val<bool> m_toggle{"toggle", false};
    vyr::VyrString m_text;
    const KeyboardCallback m_keyCallback = [this](int key, EventType type) { keyCallback(key, type); };
    vyr::Vector<vyr::ref_ptr<vyr::Task>> m_triggers;
    int m_key = 0;
    bool m_isListening = false;
};

} // namespace vyrIO
