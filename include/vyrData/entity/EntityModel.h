#pragma once

#include <vyr/Callback.h>
#include <vyr/Initializer.h>
#include <vyr/object/Model.h>
#include <vyrData/attribute/Attribute.h>
#include <vyrData/entity/EntityPtr.h>

#include <iosfwd>

namespace vyr {
class Device;
}

namespace vyrData {

class EntityStorage;

/// The type of a family of simulation objects: a list of attributes, of which it inherits those of its base first.
///
/// Entities are described in XML, usually in files with the extension "vyrEntity", and found by path like any model:
///
///     <Entity name="Body" source="Physics.Particle">
///         <Attribute.Scalar name="mass" type="Real" value="1"/>
///         <Attribute.Vector name="contacts" type="UInt"/>
///     </Entity>
///
/// Every entity derives from the root entity "Entity", whose one attribute "instance" has the id 0 everywhere. An
/// attribute's id is its place in the list, the same in the entity that added it and in all that derive from that one.
/// An entity owns the attributes that it added, and points to those that it inherited by children of their names. The
/// model tree holds the entities it has read, and their storages hold them too; a base does not hold the entities
/// derived from it. Entities are built while descriptions load, and only read afterwards.
class VYR_EXPORT EntityModel : public vyr::Model {
public:
    /// A buffer that each storage of the entity holds once.
    struct SharedBuffer {
        vyr::Name name;
        const AbstractFormat* format;
    };

    /// A storage of another entity that each storage of this one holds once.
    struct SharedStorage {
        EntityModel* entity;
        vyr::Name name;
    };

    /// The root entity's "instance", a plain attribute whose column holds each row's own EntityPtr.
    static Attribute* instanceAttribute;

    [[nodiscard]] static vyr::Model* ClassModel();

    /// The loader of the tag "Entity". With "instance" it adds to the entity of that path instead of making one.
    [[nodiscard]] static EntityModel* load(vyr::TiXmlElement* element, vyr::Device* device);

    /// Adds the attributes and shared declarations of the child elements.
    void configure(vyr::TiXmlElement* element) override;

    /// Gives the attribute the next id and adopts it; entities derived from this one receive it at that id too.
    void addAttribute(Attribute* attribute);

    /// The first of that name; null when there is none.
    [[nodiscard]] Attribute* getAttribute(const vyr::VyrString& name);
    [[nodiscard]] const Attribute* getAttribute(const vyr::VyrString& name) const;

    /// By id.
    [[nodiscard]] const vyr::Vector<Attribute*>& getAttributes() const { return m_attributes; }

    /// Those that named this one as their base, in that order.
    [[nodiscard]] const vyr::Vector<EntityModel*>& getChildEntities() const { return m_children; }

    // Inherited ones first.
    [[nodiscard]] const vyr::VectorPOD<SharedBuffer>& getSharedBuffers() const { return m_sharedBuffers; }
    [[nodiscard]] const vyr::VectorPOD<SharedStorage>& getSharedStorages() const { return m_sharedStorages; }

    /// The base entity; null for the root.
    [[nodiscard]] EntityModel* getParent() const;

    /// The calling thread's own storage of this entity, made on first use.
    [[nodiscard]] EntityStorage* getDefaultStorage();

    /// The bytes of one instance in the formats of the device, shared attributes aside. A container counts the size
    /// of its header alone, with a Warning.
    [[nodiscard]] std::size_t getNumBytes(vyr::Device* device) const;
    [[nodiscard]] std::size_t getNumBytes() const;

    void print(std::ostream& stream) const;
    void print() const;

protected:
    explicit EntityModel(const vyr::Name& name);
    ~EntityModel() override;

    /// A new instance in the calling thread's default storage.
    EntityPtr createInstanceWrapper();

    void propagateNewAttribute(Attribute* attribute);
    void addChild(EntityModel* child);
    void setBaseEntity(EntityModel* base);

private:
    friend EntityStorage;

    void addSharedBuffer(const SharedBuffer& buffer);
    void addSharedStorage(const SharedStorage& storage);
    void readChild(vyr::TiXmlElement* child);
    void readSharedBuffer(vyr::TiXmlElement* child);
    void readSharedStorage(vyr::TiXmlElement* child);
    static void renumber(Attribute* attribute, std::size_t id);

    // The storages of this very entity, which hear of each attribute that it gains.
    void addStorage(EntityStorage* storage) { m_storages.push_back(storage); }
    void removeStorage(EntityStorage* storage);

    static void initDefaultEntity();
    static const vyr::InitializerRegistrator s_entityInit;

    vyr::Vector<EntityModel*> m_children; ///< Not owned: each takes itself off when it dies.
    vyr::Vector<Attribute*> m_attributes;
    vyr::VectorPOD<SharedBuffer> m_sharedBuffers;
    vyr::VectorPOD<SharedStorage> m_sharedStorages;
    vyr::VectorPOD<EntityStorage*> m_storages; ///< Not owned: each takes itself off when it dies.
};

/// The entity of that path, which may be read from its file; null, after an Error, when there is no such entity.
[[nodiscard]] VYR_EXPORT EntityModel* getEntity(const vyr::Path& path);

/// Whether there is an entity of that path. Logs nothing.
[[nodiscard]] VYR_EXPORT bool hasEntity(const vyr::Path& path);

/// A static object of this class has another library hear of the first entity that is read from the file of a model
/// path, such as "Physics.Body". A later registration for the same path replaces it.
class VYR_EXPORT EntityAccessorInitializer {
public:
    EntityAccessorInitializer(const vyr::VyrString& path, const vyr::Callback1<EntityModel*>& callback);
};

} // namespace vyrData
