/*
 * Builds a tree of entity types in which each entity lists its inherited attributes, shared
 * buffers and shared storages along with its own. An entity that is loaded gets its base first,
 * then its own children elements, then its accessor initializer, and is registered last. Whatever
 * is added to an entity later is passed on down to its descendants. An attribute's id is its
 * position in the list, so an insertion renumbers the ones behind it and tells the storages.
 */
#include <vyrData/entity/EntityModel.h>

#include <vyr/Fatal.h>
#include <vyr/Immortal.h>
#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/StaticData.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/value/Pointer.h>
#include <vyrData/entity/EntityStorage.h>

#include "vyr/object/Descriptions.h"

#include <algorithm>
#include <iostream>

namespace vyrData {

using vyr::Model;
using vyr::Name;
using vyr::Path;
using vyr::ref_ptr;
using vyr::TiXmlElement;
using vyr::VyrString;

// Null until initDefaultEntity has run. The root gets this attribute first, so its id is 0 in the
// root and in the entities below it.
Attribute* EntityModel::instanceAttribute = nullptr;

namespace {

using AccessorTable = vyr::HashTable<VyrString, vyr::Callback1<EntityModel*>>;

constexpr std::int64_t ROOT_ENTITY_PRIORITY = 1000;
constexpr auto SEARCH_LIST = vyrIO::Environment::PLUGIN;

ref_ptr<EntityModel> s_rootEntity;
// Constant-initialized, so an EntityAccessorInitializer in another source file can add to the
// table during static initialization, in whatever order those objects are made.
constinit vyr::StaticData<AccessorTable> s_accessors;

/// The namespace and the model path of a document that lies in the search list; empty for any other.
VyrString namespaceOf(TiXmlElement* element) {
    return vyr::searchFolderOf(vyr::fileOf(element), SEARCH_LIST).empty() ? VyrString()
                                                                          : Model::getNamespace(element, SEARCH_LIST);
}

VyrString modelPathOf(TiXmlElement* element) {
    return vyr::searchFolderOf(vyr::fileOf(element), SEARCH_LIST).empty() ? VyrString()
                                                                          : Model::getPath(element, SEARCH_LIST);
}

// Null both when nothing lies at the path and when the model there is not an entity.
EntityModel* findEntity(const Path& path) {
    return dynamic_cast<EntityModel*>(vyr::getModel(path, Path()));
}

/// Runs the initializer of the document's path once, and forgets it.
void runAccessorInitializer(TiXmlElement* element, EntityModel* entity) {
    const VyrString path = modelPathOf(element);
    AccessorTable& table = s_accessors.get();
    const auto entry = table.find(path);
    if (entry == table.end())
        return;
    // The callback is copied and its entry erased before the call, so that it runs once and may
    // itself change the table.
    const vyr::Callback1<EntityModel*> callback = entry->value;
    table.erase(entry);
    callback(entity);
}

class EntityType : public Model::Type {
public:
    EntityType() : Type("Entity", "vyrEntity") {}

    // The scope is not used; load works out the namespace from the document itself.
    Model* load(TiXmlElement* element, const Path& /*scope*/) override { return EntityModel::load(element, nullptr); }
};

vyr::Immortal<EntityType> s_type;
const vyr::XmlLoaderRegistrator s_loader("Entity", &EntityModel::load);
const vyr::InitializerRegistrator s_model(&EntityModel::ClassModel);

} // namespace

const vyr::InitializerRegistrator EntityModel::s_entityInit(&EntityModel::initDefaultEntity, ROOT_ENTITY_PRIORITY,
                                                            __FILE__);

Model* EntityModel::ClassModel() {
    static Model* const s_classModel = vyr::createBuiltinModel("Entity", Model::ClassModel());
    return s_classModel;
}

EntityModel::EntityModel(const Name& name) : Model(name) {
    setModel(ClassModel());
    VYR_DEBUG() << "==> Creating entity " << name;
}

// Takes the entity off its base's list, as the base would otherwise pass later attributes to an
// entity that is gone.
EntityModel::~EntityModel() {
    if (EntityModel* base = getParent()) {
        const auto found = std::find(base->m_children.begin(), base->m_children.end(), this);
        if (found != base->m_children.end())
            base->m_children.erase(found);
    }
}

void EntityModel::initDefaultEntity() {
    s_rootEntity = new EntityModel("Entity");
    instanceAttribute =
        new Attribute("instance", getType<EntityPtr>(), getFormat<EntityPtr>(), nullptr, Attribute::DYNAMIC, nullptr);
    s_rootEntity->addAttribute(instanceAttribute);
}

// With "instance" the element extends an entity that exists, and its new attributes reach that
// entity's descendants too. Otherwise it makes a new entity below the one named by "source", or
// below the root.
EntityModel* EntityModel::load(TiXmlElement* element, vyr::Device* /*device*/) {
    if (const char* instance = element->Attribute("instance")) {
        EntityModel* entity = getEntity(Path(instance));
        if (!entity)
            VYR_XML_ERROR(element, "Could not load entity '%s'", instance);
        entity->configure(element);
        return entity;
    }

    const Name name = vyr::requireAttribute(element, "name", "Entity does not have a name!");
    ref_ptr<EntityModel> entity = new EntityModel(name);
    const VyrString scope = namespaceOf(element);

    EntityModel* base = s_rootEntity.get();
    VYR_ASSERT(base, "Entities can only be loaded after vyrCore::init()");
    if (const char* source = element->Attribute("source")) {
        // The name is tried within the document's own namespace first: in the namespace "a.b", the
        // source "Base" means "a.b.Base" if that exists, and "Base" if not.
        base = scope.empty() ? nullptr : findEntity(Path(scope + "." + source));
        if (!base)
            base = findEntity(Path(source));
        if (!base)
            VYR_XML_ERROR(element, "Unable to find a base entity for %s using path %s", name.c_str(), source);
    }
    // The base is set before the element is read, so the inherited attributes take the first ids
    // and the entity's own follow them.
    entity->setBaseEntity(base);
    entity->configure(element);
    // Runs after configure, so the callback finds the attributes that the document declares.
    runAccessorInitializer(element, entity.get());

    // Reading a file again makes its entities anew; the ones that were found first stay.
    vyr::Namespace* folder = Model::getOrCreateNamespace(Path(scope));
    const VyrString file = vyr::fileOf(element);
    const auto* known = dynamic_cast<const Model*>(folder->getObject(name, ClassModel(), 0));
    // An entity of this name from the same file stays registered, and the new one is only
    // returned. Documents without a file are registered each time.
    if (!known || file.empty() || known->getSourcePath() != file) {
        entity->setSourcePath(file);
        Model::registerModel(folder, entity.get());
    }
    // The local reference is given up without ending the entity, which must outlive this function.
    return entity.release();
}

void EntityModel::configure(TiXmlElement* element) {
    for (TiXmlElement* child : vyr::ChildElements(element))
        readChild(child);
}

// Tags are matched by their beginning, so a longer tag such as "Attribute.Scalar.X" is read as a
// scalar. The bare "Attribute" is compared whole, as it begins the other attribute tags too. Each
// new attribute is held by a temporary ref_ptr until addAttribute returns.
void EntityModel::readChild(TiXmlElement* child) {
    const std::string_view tag = child->Value();
    const auto is = [&](std::string_view prefix) { return tag.starts_with(prefix); };
    if (tag == "Attribute")
        VYR_XML_ERROR(child, "Attribute is old syntax, use Attribute.Scalar");
    else if (is("Attribute.Scalar"))
        addAttribute(ref_ptr<Attribute>(ScalarAttribute::load(child)).get());
    else if (is("Attribute.Shared"))
        addAttribute(ref_ptr<Attribute>(SharedAttribute::load(child)).get());
    else if (is("Attribute.Pointer"))
        addAttribute(ref_ptr<Attribute>(PointerAttribute::load(child)).get());
    else if (is("Attribute.Array"))
        addAttribute(ref_ptr<Attribute>(ArrayAttribute::load(child)).get());
    else if (is("Attribute.Vector"))
        addAttribute(ref_ptr<Attribute>(VectorAttribute::load(child)).get());
    else if (is("Attribute.HashSet"))
        VYR_XML_ERROR(child, "Attributes of the kind '%s' are not supported", child->Value());
    else if (is("Shared.Buffer"))
        readSharedBuffer(child);
    else if (is("Shared.Storage"))
        readSharedStorage(child);
    else
        VYR_XML_ERROR(child, "Invalid attribute type '%s'", child->Value());
}

void EntityModel::readSharedBuffer(TiXmlElement* child) {
    const char* name = vyr::requireAttribute(child, "name", "Shared buffer must have a name");
    const AbstractFormat* format = vyrData::getFormat(child, nullptr);
    if (!format)
        VYR_XML_ERROR(child, "Shared buffer '%s' names no type", name);
    addSharedBuffer({name, format});
}

void EntityModel::readSharedStorage(TiXmlElement* child) {
    const char* path = vyr::requireAttribute(child, "entity", "Shared storage must have a specified entity");
    EntityModel* entity = getEntity(Path(path));
    if (!entity)
        VYR_XML_ERROR(child, "Could not load entity '%s'", path);
    const char* name = child->Attribute("name");
    // Without a name of its own, the shared storage goes by the name of its entity.
    addSharedStorage({entity, name ? Name(name) : entity->getName()});
}

// The id and the entity must be set before propagateNewAttribute, which inserts at that id and
// compares the entity to tell an own attribute from an inherited one.
void EntityModel::addAttribute(Attribute* attribute) {
    VYR_DEBUG() << "  " << attribute->getName() << " (" << attribute->getDefaultFormat()->fullName() << ")";
    renumber(attribute, m_attributes.size());
    attribute->setEntity(this);
    addObject(attribute, true);
    propagateNewAttribute(attribute);
}

// Inserts at the attribute's id in this entity and then in its descendants. If a base holds
// [instance, a] and its child [instance, a, b], adding c to the base gives it id 2; the child
// becomes [instance, a, c, b], and b moves to id 3.
void EntityModel::propagateNewAttribute(Attribute* attribute) {
    const std::size_t id = attribute->getId();
    m_attributes.insert(id, attribute);
    // An inherited attribute is entered under its name as a Pointer, because the attribute itself
    // already belongs to the entity that declares it.
    if (attribute->getEntity() != this)
        addObject(new vyr::Pointer<Attribute>(attribute->getName(), attribute), true);
    for (std::size_t later = id + 1; later < m_attributes.size(); ++later)
        renumber(m_attributes[later], later);
    // The storages hear of the attribute only once the ids of this entity are in order again.
    for (EntityStorage* storage : m_storages)
        storage->attributeInserted(attribute);
    for (EntityModel* child : m_children)
        child->propagateNewAttribute(attribute);
}

void EntityModel::removeStorage(EntityStorage* storage) {
    const auto found = std::find(m_storages.begin(), m_storages.end(), storage);
    if (found != m_storages.end())
        m_storages.erase(found);
}

// The element attribute of a vector shares its id, from the first numbering on, so that it never holds an id that its
// vector does not have; that of an array keeps its own.
void EntityModel::renumber(Attribute* attribute, std::size_t id) {
    attribute->setId(static_cast<std::uint32_t>(id));
    if (auto* vector = dynamic_cast<VectorAttribute*>(attribute))
        vector->getElementAttribute()->setId(static_cast<std::uint32_t>(id));
}

// Gives a new child what its base has so far, in order of id. Being on the list from now on, it
// also gets what the base is given later.
void EntityModel::addChild(EntityModel* child) {
    m_children.push_back(child);
    for (Attribute* attribute : m_attributes)
        child->propagateNewAttribute(attribute);
    for (const SharedBuffer& buffer : m_sharedBuffers)
        child->addSharedBuffer(buffer);
    for (const SharedStorage& storage : m_sharedStorages)
        child->addSharedStorage(storage);
}

void EntityModel::setBaseEntity(EntityModel* base) {
    setParent(base);
    base->addChild(this);
}

void EntityModel::addSharedBuffer(const SharedBuffer& buffer) {
    m_sharedBuffers.push_back(buffer);
    for (EntityModel* child : m_children)
        child->addSharedBuffer(buffer);
}

void EntityModel::addSharedStorage(const SharedStorage& storage) {
    m_sharedStorages.push_back(storage);
    for (EntityModel* child : m_children)
        child->addSharedStorage(storage);
}

// Compares the bare name and returns the first match in order of id, so an inherited attribute
// comes before an own one of the same name. Null when there is none.
Attribute* EntityModel::getAttribute(const VyrString& name) {
    const auto found = std::find_if(m_attributes.begin(), m_attributes.end(),
                                    [&](const Attribute* attribute) { return attribute->getName() == name; });
    return found != m_attributes.end() ? *found : nullptr;
}

const Attribute* EntityModel::getAttribute(const VyrString& name) const {
    return const_cast<EntityModel*>(this)->getAttribute(name);
}

// Null when the parent is not an entity, as for the root.
EntityModel* EntityModel::getParent() const {
    return dynamic_cast<EntityModel*>(Model::getParent());
}

// The storage is that of the calling thread, so two threads may get different ones for the same
// entity.
EntityStorage* EntityModel::getDefaultStorage() {
    return vyr::Thread::getCurrentThread()->getDefaultStorage(this);
}

EntityPtr EntityModel::createInstanceWrapper() {
    return getDefaultStorage()->createInstance();
}

// Adds up the sizes of the types in the device's formats. Shared attributes are left out, and a
// container counts with the size of its own format, not with its elements, hence the warning.
std::size_t EntityModel::getNumBytes(vyr::Device* device) const {
    std::size_t bytes = 0;
    for (const Attribute* attribute : m_attributes) {
        if (dynamic_cast<const SharedAttribute*>(attribute))
            continue;
        if (dynamic_cast<const ContainerAttribute*>(attribute))
            VYR_WARNING() << "Container attribute size can not be determined for a generic entity instance";
        bytes += device->getTypeFormat(attribute->getType())->getSize();
    }
    return bytes;
}

std::size_t EntityModel::getNumBytes() const {
    return getNumBytes(vyr::CpuDevice::instance());
}

void EntityModel::print(std::ostream& stream) const {
    stream << "--== EntityModel: " << getName();
    if (const EntityModel* base = getParent())
        stream << " (base entity: " << base->getName() << ")";
    stream << " ==--\n[Child entities (" << m_children.size() << ")]\n";
    for (const EntityModel* child : m_children)
        stream << "  * " << child->getName() << '\n';
    stream << "[Attributes (" << m_attributes.size() << ")]\n";
    for (const Attribute* attribute : m_attributes)
        stream << "  * " << attribute->getName() << " (id: " << attribute->getId()
               << ", type: " << attribute->getType()->getName() << ")\n";
    stream << "--== END ==--\n";
}

void EntityModel::print() const {
    print(std::cout);
}

// Logs an error when the entity is missing; hasEntity asks the same question silently.
EntityModel* getEntity(const Path& path) {
    if (EntityModel* entity = findEntity(path))
        return entity;
    VYR_ERROR() << "Could not load entity '" << path << "'";
    return nullptr;
}

bool hasEntity(const Path& path) {
    return findEntity(path) != nullptr;
}

// Keeps the callback until a document with this model path is loaded; runAccessorInitializer then
// calls it with the new entity. The path must match modelPathOf exactly to be found.
EntityAccessorInitializer::EntityAccessorInitializer(const VyrString& path,
                                                     const vyr::Callback1<EntityModel*>& callback) {
    s_accessors.get().insert(path, callback);
}

} // namespace vyrData
