#pragma once

#include <vyr/object/Object.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/format/TypeOf.h>

#include <cstdint>
#include <iosfwd>

namespace vyrData {

class EntityModel;

/// One column of an entity: a name, a type and format, the value that new instances start with, how many elements each
/// instance holds, and how long a value is meant to last.
///
/// An attribute belongs to the entity that added it, which gives it its id: the index of its column in every storage of
/// that entity and of the entities derived from it. The id changes when a base entity gains an attribute later. The
/// kinds below say how a column holds its values; an attribute of this class itself is a plain scalar column.
class VYR_EXPORT Attribute : public vyr::Object {
public:
    /// The XML words "static", "dynamic" and "frame".
    enum Persistency : std::size_t { STATIC = 0, DYNAMIC = 1, FRAME = 2 };

    /// An id that has not been given yet.
    static constexpr std::uint32_t INVALID_ID = ~std::uint32_t(0);

    [[nodiscard]] static vyr::Model* ClassModel();

    /// A null format means the type's default one, and a null default value that of the format. A null element count
    /// means one element per instance. The attribute keeps both values alive.
    Attribute(const vyr::Name& name, const AbstractType* type, const AbstractFormat* format,
              vyr::AbstractValue* defaultValue, std::size_t persistency, vyr::AbstractValue* numElements);

    Attribute(const Attribute&) = default;
    Attribute& operator=(const Attribute&) = default;

    [[nodiscard]] std::uint32_t getId() const { return m_id; }
    [[nodiscard]] const AbstractType* getType() const { return m_type; }
    [[nodiscard]] const AbstractFormat* getDefaultFormat() const { return m_format; }
    [[nodiscard]] vyr::AbstractValue* getDefaultValue() const { return m_defaultValue.get(); }

    /// Null for one element per instance.
    [[nodiscard]] vyr::AbstractValue* getNumElements() const { return m_numElements.get(); }

    /// The entity that added it; null before that.
    [[nodiscard]] EntityModel* getEntity() const { return m_entity; }
    [[nodiscard]] std::size_t getPersistency() const { return m_persistency; }

    /// "Body.mass", or "mass" alone before an entity has added it.
    [[nodiscard]] vyr::VyrString fullName() const;

    /// Writes one value through the type's "ascii" format. A type without one writes nothing, and says so at Info.
    virtual void print(const void* value, std::ostream& stream) const;

protected:
    friend EntityModel;

    Attribute();
    ~Attribute() override = default;

    void setId(std::uint32_t id) { m_id = id; }
    void setEntity(EntityModel* entity) { m_entity = entity; }

private:
    std::uint32_t m_id = INVALID_ID;
    const AbstractType* m_type = nullptr;
    const AbstractFormat* m_format = nullptr;
    vyr::ref_ptr<vyr::AbstractValue> m_defaultValue;
    vyr::ref_ptr<vyr::AbstractValue> m_numElements;
    EntityModel* m_entity = nullptr;
    std::size_t m_persistency = DYNAMIC;
};

/// One value per instance, or as many as its element count says.
class VYR_EXPORT ScalarAttribute : public Attribute {
public:
    [[nodiscard]] static vyr::Model* ClassModel();

    ScalarAttribute(const vyr::Name& name, const AbstractType* type, const AbstractFormat* format,
                    vyr::AbstractValue* defaultValue, std::size_t persistency, vyr::AbstractValue* numElements);

    /// Reads an "Attribute.Scalar" element.
    [[nodiscard]] static ScalarAttribute* load(vyr::TiXmlElement* element);

protected:
    ~ScalarAttribute() override = default;
};

/// A scalar attribute whose elements are Ts, in T's own format.
template <typename T>
class ScalarAttributeT : public ScalarAttribute {
public:
    ScalarAttributeT(const vyr::Name& name, vyr::AbstractValue* defaultValue = nullptr,
                     std::size_t persistency = DYNAMIC)
        : ScalarAttribute(name, vyrData::getType<T>(), vyrData::getFormat<T>(), defaultValue, persistency, nullptr) {}

protected:
    ~ScalarAttributeT() override = default;
};

/// An object pointer per instance, of the type "Pointer".
class VYR_EXPORT PointerAttribute : public Attribute {
public:
    [[nodiscard]] static vyr::Model* ClassModel();

    PointerAttribute(const vyr::Name& name, const AbstractType* type, const AbstractFormat* format,
                     vyr::AbstractValue* defaultValue, std::size_t persistency);

    /// Reads an "Attribute.Pointer" element: only its "name".
    [[nodiscard]] static PointerAttribute* load(vyr::TiXmlElement* element);

protected:
    ~PointerAttribute() override = default;
};

/// One value for a whole storage, which the storage holds as a child value of the attribute's name. It has no column.
class VYR_EXPORT SharedAttribute : public Attribute {
public:
    [[nodiscard]] static vyr::Model* ClassModel();

    /// The expression is what each storage's value starts from; see vyr::AbstractValue::setExpression().
    SharedAttribute(const vyr::Name& name, const AbstractType* type, const vyr::VyrString& expression);

    [[nodiscard]] const vyr::VyrString& getExpression() const { return m_expression; }

    /// Reads an "Attribute.Shared" element: "name", "type" and an optional "value".
    [[nodiscard]] static SharedAttribute* load(vyr::TiXmlElement* element);

protected:
    ~SharedAttribute() override = default;

private:
    vyr::VyrString m_expression;
};

/// A container per instance. Its element attribute describes one element of a container; it has the same name.
class VYR_EXPORT ContainerAttribute : public Attribute {
public:
    [[nodiscard]] static vyr::Model* ClassModel();

    /// The type is that of the containers, such as "Vector<Real>". The attribute keeps its element attribute alive.
    ContainerAttribute(const vyr::Name& name, ScalarAttribute* elementAttribute, const AbstractType* type);

    [[nodiscard]] ScalarAttribute* getElementAttribute() const { return m_elementAttribute.get(); }

protected:
    ~ContainerAttribute() override = default;

    /// Reads the element attribute from the same element, and finds the type of `kind` + "<" + its format + ">".
    static void readContainer(vyr::TiXmlElement* element, const char* kind, vyr::ref_ptr<ScalarAttribute>& elements,
                              const AbstractType*& type);

private:
    vyr::ref_ptr<ScalarAttribute> m_elementAttribute;
};

/// A view per instance on a run of elements in the storage's element buffer.
class VYR_EXPORT ArrayAttribute : public ContainerAttribute {
public:
    [[nodiscard]] static vyr::Model* ClassModel();

    ArrayAttribute(const vyr::Name& name, ScalarAttribute* elementAttribute, const AbstractType* type);

    /// Reads an "Attribute.Array" element, which describes one element as "Attribute.Scalar" does.
    [[nodiscard]] static ArrayAttribute* load(vyr::TiXmlElement* element);

protected:
    ~ArrayAttribute() override = default;
};

/// A growable vector per instance, whose elements lie in the storage's element buffer.
class VYR_EXPORT VectorAttribute : public ContainerAttribute {
public:
    [[nodiscard]] static vyr::Model* ClassModel();

    VectorAttribute(const vyr::Name& name, ScalarAttribute* elementAttribute, const AbstractType* type);

    /// Reads an "Attribute.Vector" element, which describes one element as "Attribute.Scalar" does.
    [[nodiscard]] static VectorAttribute* load(vyr::TiXmlElement* element);

protected:
    ~VectorAttribute() override = default;
};

} // namespace vyrData
