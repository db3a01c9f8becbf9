#pragma once

#include <vyr/Event.h>
#include <vyr/observer_ptr.h>
#include <vyrData/format/AbstractFormat.h>

namespace vyr {

class Task;

/// A named slot through which a task reads and writes data. It binds by path to the object that supplies that data, and
/// belongs to the task that has added it, which holds it as a child.
///
/// A name that begins with "@" is the bind path, and the parameter gets a name generated from it. A binding that cannot
/// be made is an Error that leaves the parameter as it was. Nothing here locks: bind while the task is not running.
class VYR_EXPORT Parameter : public Object {
public:
    enum MetaType : unsigned char { SCALAR = 0, ARRAY = 1, POINTER = 2, UNRESOLVED = 3 };
    enum AccessMode : unsigned char { READ = 1, WRITE = 2, READ_WRITE = READ | WRITE };

    using ParameterEvent = Event1<Parameter*>;

    [[nodiscard]] static Model* ClassModel();

    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    /// Null until a task has added it.
    [[nodiscard]] Task* getTask() const { return m_task; }
    [[nodiscard]] std::size_t getIndex() const { return m_index; }

    [[nodiscard]] MetaType getMetaType() const { return m_metaType; }
    [[nodiscard]] const VyrString& getMetaTypeName() const;
    [[nodiscard]] unsigned char getAccessMode() const { return m_accessMode; }

    /// May be null until a binding supplies it.
    [[nodiscard]] const vyrData::AbstractFormat* getFormat() const { return m_format; }
    [[nodiscard]] const vyrData::AbstractType* getType() const { return m_format ? m_format->getType() : nullptr; }

    /// Whether it can serve its task.
    [[nodiscard]] virtual bool isValid() const = 0;

    /// Whether it must be valid before its task can be resolved. At first it must.
    [[nodiscard]] bool isRequired() const { return m_isRequired; }
    virtual void setRequired(bool isRequired) { m_isRequired = isRequired; }

    /// Stores a path, which each rebind looks up from the task outwards. Until it is found nothing changes.
    void bind(const Path& path);

    /// Keeps the bind path. Null unbinds.
    void bind(Object* object);
    void set(Object* object) { bind(object); }

    /// Also clears the bind path.
    void unbind();

    [[nodiscard]] const Path& getBindPath() const { return m_bindPath; }
    [[nodiscard]] Object* getBinding() const { return m_binding ? m_binding.get() : m_enclosingBinding.get(); }

    /// Fires after it has become bound.
    [[nodiscard]] ParameterEvent& getBindEvent() { return m_bindEvent; }

    /// Fires before a binding is dropped or replaced.
    [[nodiscard]] ParameterEvent& getUnbindEvent() { return m_unbindEvent; }

    /// Fires when the data behind it has changed.
    [[nodiscard]] ParameterEvent& getUpdateEvent() { return m_updateEvent; }

    void rebind() override;

    /// "binding" is the bound object, and other paths lead into it.
    [[nodiscard]] Object* getResourceImpl(const Path& path, Model* model) override;

protected:
    Parameter(Model* model, MetaType metaType, const Name& name, const vyrData::AbstractFormat* format,
              unsigned char accessMode, const Path& bindPath);
    ~Parameter() override;

    /// Reports the Error when the kind refuses the object. It is asked before anything changes.
    [[nodiscard]] virtual bool checkBinding(Object* /*object*/) { return true; }

    /// Does what binding means to the kind, and calls setBinding(). The object may be null.
    virtual void _bind(Object* object) = 0;

    // The task calls these before and after its work.
    virtual void update() = 0;
    virtual void commit() = 0;

    void describe(std::ostream& stream) const override;
    void releaseTargets() override { unbind(); }

    /// Keeps the object alive, unless it encloses the parameter.
    void setBinding(Object* object);

    void setFormat(const vyrData::AbstractFormat* format) { m_format = format; }
    void setMetaType(MetaType metaType) { m_metaType = metaType; }

    /// For configure().
    void readRequired(TiXmlElement* element);

private:
    friend Task;
    friend class FunctionValue;

    void setTask(Task* task, std::size_t index);

    ParameterEvent m_bindEvent{"BindEvent"};
    ParameterEvent m_unbindEvent{"UnbindEvent"};
    ParameterEvent m_updateEvent{"UpdateEvent"};
    Task* m_task = nullptr;
    std::size_t m_index = 0;
    const vyrData::AbstractFormat* m_format;
    Path m_bindPath;

    // At most one of these is set.
    ref_ptr<Object> m_binding;
    observer_ptr<Object> m_enclosingBinding;

    unsigned char m_accessMode;
    bool m_isRequired = true;
    MetaType m_metaType;
};

} // namespace vyr

namespace vyrData {

/// Reads "READ", "WRITE" or "READ_WRITE", and throws for any other text.
[[nodiscard]] VYR_EXPORT unsigned char parseAccessMode(const vyr::VyrString& text);

} // namespace vyrData
