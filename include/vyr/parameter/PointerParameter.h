#pragma once

#include <vyr/parameter/Parameter.h>
#include <vyr/value/Pointer.h>

namespace vyr {

/// Hands its task an object, which it keeps alive unless that encloses the parameter.
class VYR_EXPORT PointerParameter : public Parameter {
public:
    [[nodiscard]] static Model* ClassModel();

    explicit PointerParameter(const Name& name, const Path& bindPath = Path());
    PointerParameter(const Name& name, Object* object);

    /// The bound object. If that is a pointer or another pointer parameter, it is what that one points to.
    [[nodiscard]] Object* get() const { return m_pointer->get(); }

    /// The inner pointer, which paths reach as "pointer" or "value".
    [[nodiscard]] AbstractPointer* getPointer() const { return m_pointer; }

    [[nodiscard]] bool isValid() const override { return m_pointer->isValid(); }

    /// The loader of the tag "Parameter.Pointer".
    [[nodiscard]] static PointerParameter* load(TiXmlElement* element, Device* device);

    /// Reads "bind" and "required".
    void configure(TiXmlElement* element) override;
    [[nodiscard]] Object* getResourceImpl(const Path& path, Model* model) override;

protected:
    ~PointerParameter() override;

    void _bind(Object* object) override;
    void update() override {}
    void commit() override {}
    void stopHoldingOwners() override;

private:
    const ref_ptr<AbstractPointer> m_pointer = new AbstractPointer("value");
    const AbstractValue::UpdateCallback m_listener = [this](AbstractValue*) { getUpdateEvent().trigger(this); };
};

} // namespace vyr
