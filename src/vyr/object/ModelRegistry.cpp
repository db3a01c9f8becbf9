/*
 * Keeps the tree of namespaces and a table of models by path and implementation name, and fills
 * both from model files on demand. A lookup asks the table first. On a miss it searches for a file
 * with the extension of a registered type, lets the types turn its elements into models, registers
 * these and asks the table again. One mutex guards this state, and nested lookups on the same
 * thread lock it again. The core models stand apart in a static of their own, which the root draws
 * on when it is first asked for.
 */
#include <vyr/Immortal.h>
#include <vyr/Logger.h>
#include <vyr/Mutex.h>
#include <vyr/object/Model.h>
#include <vyr/observer_ptr.h>
#include <vyrIO/FileSystem.h>

#include "vyr/object/BuiltinModels.h"
#include "vyr/object/Descriptions.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vyr {

/// The three models that describe each other, and so are made together. They are never released.
struct CoreModels {
    static const CoreModels& get() {
        static const CoreModels s_models;
        return s_models;
    }

    // These use the constructor that is handed its model, because the other public forms ask
    // ClassModel() and would enter the static in get() again while it is being initialized. The
    // order of the members matters too, as each is the parent of the next.
    Model* const object = new Model("Object", nullptr, nullptr);
    Model* const component = new Model("Component", object, nullptr);
    Model* const model = new Model("Model", component, nullptr);

private:
    CoreModels() {
        // Only here do all three exist, so only here can they be given Model as their model, Model
        // itself included.
        for (Model* each : {object, component, model}) {
            each->reference();
            each->setModel(model);
        }
    }
};

namespace {

struct TypeEntry {
    Name tag;
    Model::Type* type;
};

struct Registry {
    /// Reentrant, as reading a model's file looks further models up.
    ReentrantMutex mutex{LockType::PLATFORM};

    ref_ptr<Namespace> root;
    // Does not keep its models alive; that is left to the tree and to builtinModels.
    HashTable<std::pair<Path, Name>, observer_ptr<Model>> models;

    /// Keeps them beyond the tree, since each ClassModel() holds on to its own.
    Vector<ref_ptr<Model>> builtinModels;

    /// In the order of their registration, which settles which file is read when a path has several.
    std::vector<TypeEntry> types;
};

Registry& registry() {
    static Immortal<Registry> s_registry;
    return *s_registry;
}

class ModelCleanup : public Singleton {
public:
    ModelCleanup() : Singleton(ORDER) {}

    void shutdown() override {
        VYR_DEBUG() << "Cleaning up models";
        // Lets go of the tree but not of builtinModels. A later call of root() would make a new
        // tree.
        registry().root = nullptr;
    }

    [[nodiscard]] std::string getClassName() const override { return "`anonymous-namespace'::ModelCleanup"; }

private:
    static constexpr int ORDER = 10003;
};

[[maybe_unused]] const Singleton* const s_cleanUp = new ModelCleanup;

void createRoot() {
    // The model is null because Namespace::ClassModel() creates its own through root(), which
    // would lead back here while there is no root yet.
    Namespace* root = new Namespace("Root", nullptr);
    registry().root = root;

    const CoreModels& core = CoreModels::get();
    Model::registerModel(root, core.model);
    Model::registerModel(root, core.component);
    // Goes into the tree but not into the table, so a lookup of "Model" by path gives the core
    // one.
    Model* selfDescribed = new Model("Model");
    selfDescribed->setModel(selfDescribed);
    root->addObject(selfDescribed);
    Model::registerModel(root, core.object);
}

Model* findRegistered(const Path& path, const Name& implementationName) {
    const auto entry = registry().models.find({path, implementationName});
    return entry != registry().models.end() ? entry->value.get() : nullptr;
}

Model::Type* findType(const Name& tag) {
    const auto& types = registry().types;
    const auto entry = std::find_if(types.begin(), types.end(), [&](const TypeEntry& each) { return each.tag == tag; });
    return entry != types.end() ? entry->type : nullptr;
}

// Tries "a/b." with the extension of each type for the path "a.b", and settles for the first file
// found. Empty when there is none.
VyrString findModelFile(const Path& path) {
    const VyrString stem = path.str().replace(".", vyrIO::FileSystem::PATH_SEPARATOR) + '.';
    for (const TypeEntry& entry : registry().types) {
        VyrString file = vyrIO::Environment::instance()->findComponent(stem + entry.type->getFileExtension());
        if (!file.empty())
            return file;
    }
    return {};
}

/// False when it stopped at an element that no type knows.
bool readModels(const VyrString& file, Namespace* folder) {
    const BuildScope build("Model file", file);
    TiXmlDocument document;
    // An error does not end the reading: the elements parsed before it are still registered below.
    if (const auto error = parseDescription(file, document))
        VYR_ERROR() << "Could not open model file '" << file << "', error on row " << error->row << ": "
                    << error->description;

    // Each miss reads the file again. What it defined before stays, since objects know their models by address.
    std::vector<const Model*> added;
    for (TiXmlElement* element : ChildElements(&document)) {
        Model::Type* type = findType(element->Value());
        if (!type) {
            VYR_WARNING() << "Found model file '" << file << "' but no registered model type for tag '"
                          << element->Value() << "'";
            return false;
        }
        const ref_ptr<Model> model = type->load(element, folder->getPath());
        // A later read of this file knows its own models by this path, and
        // Component::configure(Model*) reads the description from it.
        model->setSourcePath(file);
        // The table's paths do not begin with the root's own name: a model "Foo" is looked up as
        // "Foo" in the root and as "a.b.Foo" in the folder "a.b".
        const Path path = folder == Model::root() ? Path() : Path(folder->getPath());
        const Model* known = findRegistered(path + model->getName(), model->getImplementationName());
        // Skips a model that an earlier read of the same file has registered, so that pointers to
        // it stay good. One that came from elsewhere, or was added in this very read, does not
        // stop the new one from being registered.
        if (known && known->getSourcePath() == file && std::find(added.begin(), added.end(), known) == added.end())
            continue;
        Model::registerModel(folder, model);
        added.push_back(model);
    }
    return true;
}

} // namespace

Model* Object::ClassModel() {
    return CoreModels::get().object;
}

Model* Component::ClassModel() {
    return CoreModels::get().component;
}

Model* Model::ClassModel() {
    return CoreModels::get().model;
}

Model::Type::Type(const Name& name, const VyrString& extension) : m_name(name), m_extension(extension) {
    addAlias(name);
}

Model::Type::~Type() {
    const std::lock_guard guard(registry().mutex);
    // Removes the type under each of its aliases, since the entries hold a bare pointer to it.
    std::erase_if(registry().types, [this](const TypeEntry& entry) { return entry.type == this; });
}

void Model::Type::addAlias(const Name& alias) {
    const std::lock_guard guard(registry().mutex);
    // A tag belongs to one type. The latest to claim it takes it over, and goes to the end of the
    // search order.
    std::erase_if(registry().types, [&](const TypeEntry& entry) { return entry.tag == alias; });
    registry().types.push_back({alias, this});
}

Namespace* Model::root() {
    const std::lock_guard guard(registry().mutex);
    if (!registry().root)
        createRoot();
    return registry().root;
}

Namespace* Model::getOrCreateNamespace(const Path& path) {
    const std::lock_guard guard(registry().mutex);
    Namespace* folder = root();
    // Takes one name off the front at each step: for "a.b" it finds or makes "a" in the root, then
    // "b" in "a". An empty path gives the root.
    for (Path rest = path; !rest.empty(); rest = rest.tail()) {
        // The first call of Namespace::ClassModel() comes back to this method to register that
        // model. Its namespace path is empty, so the loop does not run and the static is not
        // entered twice.
        auto* inner = dynamic_cast<Namespace*>(folder->getObject(rest.root(), Namespace::ClassModel(), 0));
        if (!inner) {
            inner = new Namespace(rest.root());
            folder->addObject(inner);
        }
        folder = inner;
    }
    return folder;
}

void Model::registerModel(Namespace* folder, Model* model) {
    const std::lock_guard guard(registry().mutex);
    // The model has to be in its folder first, as the key below is its path in the tree.
    folder->addObject(model);
    registry().models.insert({model->getPath(), model->getImplementationName()}, model);
}

Model* Model::createModel(const Path& path, const Name& implementationName, Model* parent) {
    // Held here until the folder has taken it in. The caller gets a pointer that it does not own.
    const ref_ptr<Model> model = new Model(path.back(), implementationName);
    model->setParent(parent);
    registerModel(getOrCreateNamespace(path.base()), model);
    return model;
}

Model* Model::findModel(const Path& path, const Name& implementationName) {
    const std::lock_guard guard(registry().mutex);
    if (Model* model = findRegistered(path, implementationName))
        return model;

    const VyrString file = findModelFile(path);
    // The test for a file comes first, so a path that leads nowhere leaves no empty namespaces
    // behind.
    if (file.empty() || !readModels(file, getOrCreateNamespace(path.base())))
        return nullptr;
    // The file may define only other names or implementations, and then this is null.
    return findRegistered(path, implementationName);
}

Model* createBuiltinModelQuietly(const char* path, Model* parent) {
    const std::lock_guard guard(registry().mutex);
    Model* model = Model::createModel(path, Name(), parent);
    registry().builtinModels.push_back(model);
    return model;
}

Model* createBuiltinModel(const char* path, Model* parent) {
    VYR_DEBUG() << "Creating builtin model for " << path;
    return createBuiltinModelQuietly(path, parent);
}

Model* getModel(const Path& path, const Name& implementationName, const Path& scope) {
    // The nearest scope wins: for "c" in the scope "a.b" it tries "a.b.c", then "a.c", and after
    // the loop plain "c".
    for (Path candidate = scope; !candidate.empty(); candidate = candidate.base()) {
        if (Model* model = Model::findModel(candidate + path, implementationName))
            return model;
    }
    return Model::findModel(path, implementationName);
}

Model* getModel(const Path& path, const Path& scope) {
    return getModel(path, Name(), scope);
}

Model* getModel(const VyrString& text, const Path& scope) {
    Path path;
    Name implementationName;
    Model::parsePathString(text, path, implementationName);
    return getModel(path, implementationName, scope);
}

Model* getModel(const char* text, const Path& scope) {
    return getModel(VyrString(text), scope);
}

Model* getModel(TiXmlElement* element) {
    Name implementationName;
    // Fills in implementationName as well, so it has to be finished before findModel is called
    // with both.
    const Path path = Model::getPath(element, implementationName, vyrIO::Environment::PLUGIN);
    return Model::findModel(path, implementationName);
}

} // namespace vyr
