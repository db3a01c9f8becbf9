#pragma once

#include <vyr/parameter/Parameter.h>
#include <vyr/value/AbstractValue.h>

namespace vyr {

/// Stands in a task that is not resolved yet, and learns its kind and its type from whatever it is bound to.
///
/// Running a task that still has one ends the process.
class VYR_EXPORT UnresolvedParameter : public Parameter {
public:
    [[nodiscard]] static Model* ClassModel();

    /// A text that begins with "@" is the bind path. Any other becomes a value without a format, to which it is bound.
    explicit UnresolvedParameter(const Name& name, const VyrString& expression = "");
    UnresolvedParameter(const Name& name, MetaType metaType, const VyrString& expression = "");

    /// Null until a binding has supplied it.
    [[nodiscard]] const vyrData::AbstractType* getType() const { return m_type; }

    /// Whether its kind and type are known and, for a scalar, there is an element.
    [[nodiscard]] bool isValid() const override;

    /// Reads a "Parameter.Scalar", "Parameter.Array" or "Parameter.Pointer" that names an "instance".
    [[nodiscard]] static UnresolvedParameter* load(TiXmlElement* element, Device* device);

protected:
    ~UnresolvedParameter() override;

    void init(const VyrString& expression);
    void triggerUpdateCallback(AbstractValue* value);

    void _bind(Object* object) override;
    void update() override;
    void commit() override;

private:
    void watch(AbstractValue* value);

    const vyrData::AbstractType* m_type = nullptr;
    ref_ptr<AbstractValue> m_ownValue; ///< Made from the expression.
    ref_ptr<AbstractValue> m_watchedValue;
    const AbstractValue::UpdateCallback m_listener = [this](AbstractValue* value) { triggerUpdateCallback(value); };
};

} // namespace vyr
