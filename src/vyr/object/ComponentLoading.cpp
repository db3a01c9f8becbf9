#include <vyr/Immortal.h>
#include <vyr/Logger.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/ComponentManager.h>
#include <vyr/object/Model.h>
#include <vyr/object/RebindScope.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/task/UnresolvedTask.h>

#include "vyr/ScopedAssignment.h"
#include "vyr/object/Descriptions.h"

#include <string_view>

namespace vyr {

namespace {

const char* nameOf(const TiXmlElement* element) {
    return requireAttribute(element, "name", "Must specify a name for the component!");
}

class ComponentType : public Model::Type {
public:
    ComponentType() : Type("Component", "vyrComponent") {}

    Model* load(TiXmlElement* element, const Path& scope) override {
        ref_ptr<Model> model = new Model(nameOf(element), Name(element->Attribute("implementation")));
        const char* source = element->Attribute("source");

        // A source that is a plug-in need not have a model of its path.
        Model* base = source ? getModel(source, scope) : nullptr;
        model->setParent(base ? base : Component::ClassModel());
        return model.release();
    }
};

/// Remembers the models of a document for as long as its outermost component is being loaded. Every component in it
/// asks for one, and a model that the file does not define would have that read again each time.
class DocumentModels {
public:
    explicit DocumentModels(TiXmlElement* element)
        : m_document(element->GetDocument()),
          m_scope(s_current, s_current && s_current->m_document == m_document ? s_current : this) {}

    [[nodiscard]] static Model* modelOf(TiXmlElement* element) {
        auto& models = s_current->m_models;
        const Name implementationName = element->Attribute("implementation");
        if (!models.contains(implementationName))
            models.insert(implementationName, getModel(element));
        return models.find(implementationName)->value;
    }

private:
    static inline constinit thread_local DocumentModels* s_current = nullptr;

    const TiXmlDocument* m_document;
    HashTable<Name, ref_ptr<Model>> m_models;
    ScopedAssignment<DocumentModels*> m_scope;
};

Immortal<ComponentType> s_componentType;

const XmlLoaderRegistrator s_loader("Component", [](TiXmlElement* element, Device* device) {
    return Component::load(element, device);
});

} // namespace

Component* Component::load(TiXmlElement* element, Device* device) {
    const Name name = nameOf(element);
    const DocumentModels models(element);
    Model* model = DocumentModels::modelOf(element);
    ref_ptr<Component> component =
        element->Attribute("source") ? loadBase(element, model) : new Component(name, model, device);
    component->setName(name);
    component->setModel(model);
    component->configure(element);
    return component.release();
}

Component* Component::loadBase(TiXmlElement* element, const Model* model) {
    const char* source = element->Attribute("source");
    Path path;
    Name implementationName;
    Model::parsePathString(source, path, implementationName);

    const Namespace* folder = model ? model->getNamespace() : nullptr;
    for (Path scope = folder ? folder->getPath() : Model::getNamespace(element, vyrIO::Environment::PLUGIN);;
         scope = scope.base()) {
        if (Component* base = ComponentManager::instance()->create(
                scope + path, implementationName, CpuDevice::instance(), ComponentManager::IfMissing::KEEP_QUIET))
            return base;
        if (scope.empty())
            VYR_XML_ERROR(element, "Unable to load the source '%s'", source);
    }
}

Component* Component::load(const Path& path, const Name& implementationName, Device* device, const Path& scope) {
    ComponentManager& manager = *ComponentManager::instance();
    Path candidate = scope;
    for (; candidate.hasTail(); candidate = candidate.base()) {
        if (Component* component =
                manager.create(candidate + path, implementationName, device, ComponentManager::IfMissing::KEEP_QUIET))
            return component;
    }
    return manager.create(candidate + path, implementationName, device);
}

Component* Component::load(const VyrString& text, Device* device, const Path& scope) {
    Path path;
    Name implementationName;
    Model::parsePathString(text, path, implementationName);
    return load(path, implementationName, device, scope);
}

Component* Component::load(const VyrString& text, const Path& scope) {
    return load(text, CpuDevice::instance(), scope);
}

void Component::configure(TiXmlElement* element) {
    ref_ptr<Task> initializer;
    for (TiXmlElement* child : ChildElements(element)) {
        const std::string_view tag = child->Value();
        if (const char* instance = child->Attribute("instance")) {
            Object* object = findInstance(instance);
            if (!object)
                VYR_XML_ERROR(child, "There is no instance '%s' in '%s'", instance, getPath().c_str());
            object->configure(child);
        } else if (tag == "Init") {
            if (initializer)
                VYR_XML_ERROR(element, "Only one initializer plz!");
            initializer = Task::load(child, m_device);
            addObject(initializer);
        } else if (tag != "description") {
            addObject(Object::load(child, m_device));
        }
    }
    if (initializer)
        runInitializer(initializer);
}

// It runs once, when all that it may need has been loaded, and is then no longer wanted.
void Component::runInitializer(Task* initializer) {
    ref_ptr<Task> held = initializer;
    bool resolved = false;
    try {
        {
            const RebindScope enabled(true);
            initializer->rebind();
        }

        // A placeholder that has been resolved has given its place to the task that it stood for. One that has not
        // would end the process if it ran.
        if (auto* placeholder = dynamic_cast<UnresolvedTask*>(initializer); placeholder && placeholder->getInstance())
            initializer = held = placeholder->getInstance();
        resolved = !dynamic_cast<UnresolvedTask*>(initializer);
        if (resolved)
            initializer->execute(true);
    } catch (...) {
        removeObject(initializer);
        throw;
    }
    removeObject(initializer);
    if (!resolved)
        VYR_ERROR() << getPath() << ": The initializer '" << initializer->getName()
                    << "' has not been resolved, and does not run";
}

Object* Component::findInstance(const Path& path) {
    if (Object* object = getResource(path))
        return object;

    // A path leads through a pointer, and so it misses one that points nowhere yet.
    auto* parent = dynamic_cast<Component*>(getResource(path.base()));
    return parent ? parent->getObject(path.back()) : nullptr;
}

void Component::configure(Model* model) {
    if (!model || model->getSourcePath().empty())
        return;
    {
        const RebindScope restored(false);
        applyDescription(*model);
        setEnableRebind(true);
        rebind();
    }

    // A load around this one rebinds its whole tree when it ends. Switched on now, the rest of that load would bind
    // before what it binds to has been loaded.
    if (!LoadScope::isActive())
        setEnableRebind(true);
}

void Component::applyDescription(const Model& model) {
    const BuildScope build("Description", model.getSourcePath());
    const LoadScope load;
    TiXmlDocument document = openDocument(model.getSourcePath());

    // Entities register themselves.
    for (TiXmlElement* element : ChildElements(&document, "Entity"))
        const ref_ptr<Object> entity = Object::load(element, m_device);

    TiXmlElement* element = document.FirstChildElement("Component");
    if (!element)
        VYR_XML_ERROR(&document, "The description has no Component");

    if (const char* source = element->Attribute("source")) {
        Model* base = vyr::getModel(source);
        if (!base)
            VYR_XML_ERROR(element, "There is no model for the source '%s'", source);
        if (!base->getSourcePath().empty())
            applyDescription(*base);

        // A model cannot come to extend what extends it.
        if (getModel() && !base->isCompatible(getModel()))
            getModel()->setParent(base);
    }
    configure(element);
}

} // namespace vyr
