#pragma once

#include <vyr/Event.h>
#include <vyrData/format/Element.h>
#include <vyrData/format/TypeOf.h>
#include <vyrData/format/Variable.h>

#include <optional>

namespace vyr {

class ScalarParameter;

/// A named element of some format, which can follow another value and tells its listeners when it is updated.
///
/// Bound to a source of the same format it shares the source's element; across formats it keeps a converted copy. A
/// value without a format takes that of the first thing it is given. Setting a value ends its binding. What cannot be
/// converted, and a binding that would close a cycle or make a chain of over 10,000 values, are Errors that leave the
/// value as it was.
///
/// A value keeps its source alive. Nothing here locks, so one thread at a time uses values that are bound together.
/// Value<T> is the typed form.
class VYR_EXPORT AbstractValue : public Object {
public:
    using UpdateCallback = Callback1<AbstractValue*>;

    [[nodiscard]] static Model* ClassModel();

    /// The format may be null. See setExpression().
    explicit AbstractValue(const Name& name, const vyrData::AbstractFormat* format = nullptr,
                           const VyrString& expression = "");

    /// With the type's default format.
    AbstractValue(const Name& name, const vyrData::AbstractType* type, const VyrString& expression = "");

    AbstractValue(const AbstractValue&) = delete;
    AbstractValue& operator=(const AbstractValue&) = delete;

    /// The element. Null while the value, or the source that it is bound to, has no format.
    [[nodiscard]] void* ptr() { return m_variable.ptr(); }
    [[nodiscard]] const void* ptr() const { return m_variable.ptr(); }
    [[nodiscard]] bool isValid() const { return ptr() != nullptr; }

    [[nodiscard]] const vyrData::AbstractFormat* getFormat() const { return m_format; }
    [[nodiscard]] const vyrData::AbstractType* getType() const { return m_format ? m_format->getType() : nullptr; }

    /// Whether this value can take what the other holds.
    [[nodiscard]] bool isTypeCompatible(const AbstractValue* other) const;

    /// The element, converted. It is an Error when that cannot be done.
    template <typename T>
    [[nodiscard]] T get() const {
        T result = T();
        convertTo(&result, vyrData::getFormat<T>());
        return result;
    }

    /// Leaves the text alone when there is no element, and, with a Warning, when the type has no text form.
    void getAsAscii(VyrString& text) const;

    /// Writes one line to the standard output stream.
    void print() const;

    /// Copies the other's element.
    void set(const AbstractValue* other);
    void setDefaultValue();

    /// Reads a text as the first of these that fits it:
    ///
    ///     42  -1.5  true  PI    a literal, read by the type's "ascii" format; also false, INFINITY, InvalidIndex, NULL
    ///     @scene.gravity        a path to bind to
    ///     any text              itself, in a value of the type "String"
    ///     Vec3(1, 2, 3)         the expression in the parentheses, or the default for none; gives a value its format
    ///     Math.Mul(@count, 3)   a call of a function task, whose result the value follows; see FunctionValue
    ///
    /// Throws for a text that it cannot read, such as a literal for a value without a format.
    void setExpression(const VyrString& expression);

    /// Null unbinds.
    void bind(AbstractValue* source);

    /// Stores a path, which each rebind looks up from the value's contexts. Until it is found nothing changes.
    void bind(const Path& path);

    /// A value that shared its source's element gets a default one.
    void unbind(bool clearPath = true);

    [[nodiscard]] const Path& getBindPath() const { return m_bindPath; }

    /// The source, or null.
    [[nodiscard]] AbstractValue* getBinding() const { return m_source; }

    /// The first value along the chain of sources that has none; this one when it is unbound.
    [[nodiscard]] AbstractValue* getRootBinding();

    /// Fires for a value before it does for those that are bound to it.
    [[nodiscard]] Event1<AbstractValue*>& getUpdateEvent() { return m_updateEvent; }

    /// The name for something that binds to a path: "@Physics.Gravity" gives "physics_Gravity".
    [[nodiscard]] static VyrString generateName(const VyrString& bindText);

    /// The loader of the tag "Value".
    [[nodiscard]] static AbstractValue* load(TiXmlElement* element, Device* device);

    /// Reads "bind", and then "value".
    void configure(TiXmlElement* element) override;

    /// Leaves out the "value" of one that holds the address of an object.
    void save(TiXmlElement* parent) const override;

    /// Writes nothing of a bound value, nor of one that holds the address of an object.
    void snapshot(TiXmlNode* parent, const VyrString& folder) const override;
    void rebind() override;

    [[nodiscard]] virtual vyrData::Variable* getVariable() { return &m_variable; }

protected:
    ~AbstractValue() override;

    /// Binds to what a path has led to. Of an object that is no value it stores the address, until that object dies.
    virtual bool bind(Object* object);

    /// Copies an element of the value's own format.
    void set(const void* element);

    /// For a value that is a member of its owner and is about to die: takes it out of its context, cuts its dependents
    /// loose, and drops the reference that it holds on itself.
    void forceRemove();

    /// Called at each update, before anyone else hears of it.
    virtual void elementChanged();

    /// The object whose address the value holds in an element of its own. Null for any other value.
    [[nodiscard]] Object* getOwnTarget() const;

    /// Has the element become null should this object die. Null stops that.
    void watch(Object* target);

    void describe(std::ostream& stream) const override;

private:
    friend ScalarParameter;
    friend VYR_EXPORT std::ostream& operator<<(std::ostream& stream, const AbstractValue& value);

    class TargetWatcher;

    virtual void forceDeallocationCallback() {}

    void setFromText(const VyrString& text);
    void callFunction(const VyrString& call);
    [[nodiscard]] std::optional<VyrString> toText() const;
    [[nodiscard]] std::optional<VyrString> toTextOrWarn() const;

    /// What a description of the value says it holds. Nothing for the address of an object.
    [[nodiscard]] std::optional<VyrString> textToStore() const;

    void convertTo(void* target, const vyrData::AbstractFormat* targetFormat) const;
    void setConverted(const void* element, const vyrData::AbstractFormat* format);

    /// Each reports its refusal.
    [[nodiscard]] bool requireFormat() const;
    [[nodiscard]] bool mayBindTo(const AbstractValue* source) const;
    [[nodiscard]] bool accepts(const vyrData::AbstractFormat* format) const;

    /// Gives a value that has no format one. False when a value that is bound to it could not follow.
    [[nodiscard]] bool setFormat(const vyrData::AbstractFormat* format);

    [[nodiscard]] std::size_t longestChainBelow() const;
    ref_ptr<AbstractValue> leaveSource();
    void updateStorage();
    void refreshFromSource();
    void propagateUpdate();

    Event1<AbstractValue*> m_updateEvent{"UpdateEvent"};
    Path m_bindPath;
    ref_ptr<AbstractValue> m_source;
    VectorPOD<AbstractValue*> m_dependents; ///< In the order they bound.
    std::uint32_t m_dependentsRevision = 0; ///< Counts the changes to that list.
    const vyrData::AbstractFormat* m_format = nullptr;
    std::optional<vyrData::Element> m_ownElement;
    vyrData::Variable m_variable; ///< Its own element, or its source's.
    std::unique_ptr<TargetWatcher> m_watcher;
};

/// An object that stands for a value of its own: what binds to the one is bound to the other.
class VYR_EXPORT ValueHolder {
public:
    [[nodiscard]] virtual AbstractValue* getValue() const = 0;

protected:
    ~ValueHolder() = default;
};

/// The value that an object is or holds. Null for any other object, and for none.
[[nodiscard]] VYR_EXPORT AbstractValue* valueOf(Object* object);

/// Writes the value's text, or "NaN" when it has no element.
VYR_EXPORT std::ostream& operator<<(std::ostream& stream, const AbstractValue& value);

} // namespace vyr
