#pragma once

#include <vyr/parameter/Parameter.h>
#include <vyr/value/AbstractValue.h>

namespace vyr {

/// Hands its task one value.
///
/// The task works on an inner value, which is bound to whatever value or scalar parameter this one is bound to. If the
/// task may write, the result goes back to the root of that binding after each run, and updates it. Bound to anything
/// else, the parameter is left unbound, and its inner value keeps its source.
class VYR_EXPORT ScalarParameter : public Parameter, public ValueHolder {
public:
    [[nodiscard]] static Model* ClassModel();

    /// The format may be null. See setExpression().
    ScalarParameter(const Name& name, const vyrData::AbstractFormat* format, unsigned char accessMode = READ,
                    const VyrString& expression = "");
    ScalarParameter(const Name& name, const vyrData::AbstractFormat* format, unsigned char accessMode,
                    AbstractValue* value);

    /// The inner value, which paths reach as "value".
    [[nodiscard]] AbstractValue* getValue() const override { return m_value; }

    /// Its element; null while there is no format.
    [[nodiscard]] void* ptr() const { return m_value->ptr(); }

    // These convert from and to the parameter's format. Setting unbinds it.
    [[nodiscard]] double getReal() const { return m_value->get<double>(); }
    void setReal(double real);

    /// A text that begins with "@" is the bind path. Any other is the inner value's expression.
    void setExpression(const VyrString& expression);

    [[nodiscard]] bool isValid() const override { return m_value->isValid(); }

    /// One that is no longer required, and is not valid, takes its format's default value.
    void setRequired(bool isRequired) override;

    /// The loader of the tag "Parameter.Scalar".
    [[nodiscard]] static ScalarParameter* load(TiXmlElement* element, Device* device);

    /// Reads "bind", "value" and "required".
    void configure(TiXmlElement* element) override;
    [[nodiscard]] Object* getResourceImpl(const Path& path, Model* model) override;

protected:
    ~ScalarParameter() override;

    [[nodiscard]] bool checkBinding(Object* object) override;
    void _bind(Object* object) override;
    void update() override {}
    void commit() override;

private:
    void triggerUpdateCallback(AbstractValue* value);

    const ref_ptr<AbstractValue> m_value;
    const AbstractValue::UpdateCallback m_listener = [this](AbstractValue* value) { triggerUpdateCallback(value); };
};

} // namespace vyr
