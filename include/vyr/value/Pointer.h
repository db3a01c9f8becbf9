#pragma once

#include <vyr/value/AbstractValue.h>

namespace vyr {

class PointerParameter;

/// A value that points to an object. Paths lead through it as if it were that object.
///
/// It keeps the object alive, unless that encloses the pointer; then it reads null should it outlive it. Bound to
/// another value, it follows that one and keeps nothing alive but it. Two components that point to each other keep each
/// other alive until one of the pointers is set to something else.
class VYR_EXPORT AbstractPointer : public AbstractValue {
public:
    [[nodiscard]] static Model* ClassModel();

    explicit AbstractPointer(const Name& name, const VyrString& expression = "");
    AbstractPointer(const Name& name, Object* object, const VyrString& expression = "");

    [[nodiscard]] Object* get() const { return isValid() ? *static_cast<Object* const*>(ptr()) : nullptr; }

    using AbstractValue::bind;

    /// Points at the object, which clears the bind path. To a value it binds as a value.
    bool bind(Object* object) override;

    /// The loader of the tag "Pointer".
    [[nodiscard]] static AbstractPointer* load(TiXmlElement* element, Device* device);

    /// Reads "bind".
    void configure(TiXmlElement* element) override;

protected:
    ~AbstractPointer() override = default;

    [[nodiscard]] Object* getResourceImpl(const Path& path, Model* model) override;
    [[nodiscard]] bool fits(const Model* model) const override;
    void describe(std::ostream& stream) const override;
    void elementChanged() override;
    void stopHoldingOwners() override;
    void releaseTargets() override { aimAt(nullptr); }

    /// Forgets the reference on the object, without giving it back.
    void forceDeallocationCallback() override;

private:
    friend PointerParameter;

    void aimAt(Object* object) { set(&object); }

    ref_ptr<Object> m_held;
};

/// A pointer to a T. It reads null while it points to anything else.
template <typename T>
class Pointer : public AbstractPointer {
public:
    explicit Pointer(const Name& name, const VyrString& expression = "") : AbstractPointer(name, expression) {}
    Pointer(const Name& name, T* object) : AbstractPointer(name, object) {}

    [[nodiscard]] T* get() const { return dynamic_cast<T*>(AbstractPointer::get()); }

protected:
    ~Pointer() override = default;
};

} // namespace vyr
