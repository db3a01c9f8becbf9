/*
 * Keeps the process-wide registry through which types are found by name or id, and creates types
 * and container formats on demand. A format's constructor asks for its type by name and then
 * enters itself in that type's table. Looking up an unknown name such as "Vector<int>" runs the
 * factory registered for its kind, which builds the format and thereby the type. One reentrant
 * mutex guards the registry's tables.
 */
#include <vyrData/format/AbstractType.h>

#include <vyr/Immortal.h>
#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyrData/format/GenericFormat.h>

#include "vyr/object/BuiltinModels.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace vyrData {

using vyr::VyrString;

namespace {

struct Registry {
    /// Reentrant, as a format that is made on demand asks for its type.
    vyr::ReentrantMutex mutex{vyr::LockType::PLATFORM};

    // Owns the types. A type's id is its index here, so entries must not be removed or reordered
    // while ids are in use.
    std::vector<vyr::ref_ptr<const AbstractType>> typesById;
    vyr::HashTable<VyrString, const AbstractType*> typesByName;
    vyr::HashTable<VyrString, detail::ContainerFormatFactory> containerKinds;
    std::vector<std::unique_ptr<AbstractFormat>> containerFormats;
    std::unordered_map<std::size_t, std::unique_ptr<GenericFormat>> genericFormats;
};

// Built on first use, so static objects in other source files, such as the Vector registration,
// can call in before this file's own statics exist.
Registry& registry() {
    static vyr::Immortal<Registry> s_registry;
    return *s_registry;
}

class TypeCleanUp : public vyr::Singleton {
public:
    TypeCleanUp() : Singleton(ORDER) {}

    void shutdown() override {
        Registry& all = registry();
        const std::lock_guard guard(all.mutex);
        VYR_DEBUG() << "Cleaning up " << all.typesById.size() << " registered types...";
        // Formats point to their types and typesByName holds bare pointers, so the owning
        // typesById is emptied last.
        all.containerFormats.clear();
        all.genericFormats.clear();
        all.typesByName.clear();
        all.typesById.clear();
    }

    [[nodiscard]] std::string getClassName() const override { return "vyrData::TypeCleanUp"; }

private:
    static constexpr int ORDER = 9990;
};

[[maybe_unused]] const vyr::Singleton* const s_cleanUp = new TypeCleanUp;

const vyr::InitializerRegistrator s_model(&AbstractType::ClassModel);

// The caller must hold the registry mutex.
const AbstractType* findType(const VyrString& name) {
    const auto entry = registry().typesByName.find(name);
    return entry != registry().typesByName.end() ? entry->value : nullptr;
}

// For "Vector<int>" the kind is "Vector", while the factory gets the full name. The format's
// constructor locks the mutex again and creates the type, so the next lookup finds it by name and
// makes no second format.
const AbstractType* createContainerType(const VyrString& name) {
    const std::string kind(name, 0, name.find('<'));
    const auto factory = registry().containerKinds.find(kind);
    if (factory == registry().containerKinds.end())
        throw std::runtime_error("Unsupported container type " + kind);
    return registry().containerFormats.emplace_back(factory->value(name))->getType();
}

} // namespace

vyr::Model* AbstractType::ClassModel() {
    static vyr::Model* const s_classModel = vyr::createBuiltinModelQuietly("Type", Object::ClassModel());
    return s_classModel;
}

// The id is the index the new type is about to get, which holds only if the caller keeps the mutex
// locked until the type is appended.
AbstractType::AbstractType(const VyrString& name) : Object(name, ClassModel()), m_id(registry().typesById.size()) {
    VYR_ASSERT(!findType(name), "Type name '%s' is not unique!", name.c_str());
}

const AbstractFormat* AbstractType::getFormat(const VyrString& name) const {
    const auto entry = m_formats.find(name);
    return entry != m_formats.end() ? entry->value : nullptr;
}

const AbstractFormat* AbstractType::findImplementation(const char* implementationName) const {
    // The default format wins when several share an implementation; otherwise the table's order
    // decides.
    if (m_defaultFormat && m_defaultFormat->getImplementationName() == implementationName)
        return m_defaultFormat;
    for (const auto& [name, format] : m_formats) {
        if (format->getImplementationName() == implementationName)
            return format;
    }
    return nullptr;
}

void AbstractType::registerFormat(const AbstractFormat* format, bool isDefault) const {
    m_formats.insert(format->getName(), format);
    if (!isDefault)
        return;
    m_defaultFormat = format;
    // A default format can be found under its own name and under "default".
    m_formats.insert("default", format);
}

// A type's class model is made before the registry is locked: a description that is being loaded holds the model lock
// while it asks for types.
const AbstractType* getOrCreateType(const VyrString& name) {
    (void)AbstractType::ClassModel();
    const std::lock_guard guard(registry().mutex);
    if (const AbstractType* type = findType(name))
        return type;
    const AbstractType* type = registry().typesById.emplace_back(new AbstractType(name));
    registry().typesByName.insert(name, type);
    return type;
}

const AbstractType* getType(const VyrString& name) {
    (void)AbstractType::ClassModel();
    const std::lock_guard guard(registry().mutex);
    const AbstractType* type = findType(name);
    // An unknown plain name gives null, but an unknown name with '<' is created, or throws if its
    // kind has no factory.
    return type || name.find('<') == VyrString::npos ? type : createContainerType(name);
}

const AbstractType* getType(std::uint64_t id) {
    const std::lock_guard guard(registry().mutex);
    return id < registry().typesById.size() ? registry().typesById[id].get() : nullptr;
}

const AbstractFormat* getGenericStructFormat(std::size_t size) {
    const std::lock_guard guard(registry().mutex);
    // The reference stays valid even if the map rehashes. A slot left null by a failed
    // construction is filled on the next call.
    std::unique_ptr<GenericFormat>& format = registry().genericFormats[size];
    if (!format)
        format = std::make_unique<GenericFormat>(size);
    return format.get();
}

void detail::registerContainerKind(const VyrString& kind, ContainerFormatFactory factory) {
    const std::lock_guard guard(registry().mutex);
    registry().containerKinds.insert(kind, factory);
}

} // namespace vyrData
