#pragma once

#include <vyr/HashTable.h>
#include <vyr/object/Object.h>

namespace vyr {

class ComponentVisitor;
class Task;

/// A node of the object tree: it owns an ordered list of children, and finds them by name.
///
/// Several children may share a name, and one object may be the child of several components. While the rebind switch
/// is on, adding or removing a child rebinds both the child and the component.
///
///     const ref_ptr<Component> scene = Component::load("Demo.Scene");
///     root()->addObject(scene);
///     Object* gravity = root()->getResource("Scene.gravity");
class VYR_EXPORT Component : public Object {
public:
    using ObjectList = Vector<ref_ptr<Object>>;

    [[nodiscard]] static Model* ClassModel();

    explicit Component(const Name& name = Name(), Model* model = ClassModel(), Device* device = nullptr);

    /// A copy shares the children, whose context stays what it was.
    Component(const Component& other);
    Component& operator=(const Component& other);

    /// Where its data lives and its tasks run. May be null.
    [[nodiscard]] Device* getDevice() const { return m_device; }

    /// A null object is ignored.
    void addObject(Object* object, bool setContext = true);

    void removeObject(Object* object);
    void removeObject(const Name& name, std::size_t index = 0);

    /// Rebinds nothing.
    void removeAllObjects();

    /// One of the children of that name, counted in the order they were added. Null when there are too few.
    [[nodiscard]] Object* getObject(const Name& name, std::size_t index = 0) { return findChild(name, nullptr, index); }
    [[nodiscard]] const Object* getObject(const Name& name, std::size_t index = 0) const {
        return findChild(name, nullptr, index);
    }

    /// Counts only the children of that kind. A pointer also counts as what it points to.
    [[nodiscard]] Object* getObject(const Name& name, Model* model, std::size_t index) {
        return findChild(name, model, index);
    }
    [[nodiscard]] const Object* getObject(const Name& name, Model* model, std::size_t index) const {
        return findChild(name, model, index);
    }

    [[nodiscard]] std::size_t getNumObjects(const Name& name) const { return childrenNamed(name).size(); }
    [[nodiscard]] const ObjectList& getObjects() const { return m_children; }

    /// Appends the children of that kind, depth first when recursive. A null model matches none.
    void getObjects(VectorPOD<Object*>& result, const Model* model, bool recursive = false) const;

    /// Has the visitor visit each child that there is now. It may add and remove children.
    void traverse(ComponentVisitor* visitor);

    /// Collects the children's names that begin with the prefix, and returns as much as they all have in common.
    VyrString autoComplete(const VyrString& prefix, Vector<VyrString>& matches) const;

    /// Loads each child element and adds it. One with an "instance" configures the object at that path instead. An
    /// "Init" task runs once the others are there, and is then taken out again.
    void configure(TiXmlElement* element) override;

    /// Applies the description file that the model came from, after those that it extends, and rebinds. This is how a
    /// plug-in's component gets its children. A model without a file changes nothing.
    void configure(Model* model);

    void snapshot(TiXmlNode* parent, const VyrString& folder) const override;
    void printSubtree() const override;
    void printSubtree(std::ostream& stream, int depth = 0) const;

    /// Rebinds each child. Asked for again while that goes on, it starts over.
    void rebind() override;

    /// Tries children of the same name in turn, until one leads to the end of the path.
    [[nodiscard]] Object* getResourceImpl(const Path& path, Model* model) override;

    /// The loader of the tag "Component". The element's file must lie below a folder of the plug-in search list.
    [[nodiscard]] static Component* load(TiXmlElement* element, Device* device);

    /// Has the ComponentManager create the component at `scope + path`, and failing that in each shorter scope. The
    /// path is tried alone only when the scope is empty. If no scope has it, that is an Error and the result is null.
    [[nodiscard]] static Component* load(const Path& path, const Name& implementationName, Device* device,
                                         const Path& scope = Path());

    /// Takes "path" or "path:implementation".
    [[nodiscard]] static Component* load(const VyrString& text, Device* device, const Path& scope = Path());

    /// On the CPU device.
    [[nodiscard]] static Component* load(const VyrString& text, const Path& scope = Path());

protected:
    ~Component() override;

    void setDevice(Device* device);
    void stopHoldingOwners() override;
    void releaseTargets() override;

private:
    friend Object;
    using Namesakes = VectorPOD<Object*>;

    [[nodiscard]] static Component* loadBase(TiXmlElement* element, const Model* model);

    [[nodiscard]] const Namesakes& childrenNamed(const Name& name) const;
    [[nodiscard]] Object* findChild(const Name& name, const Model* model, std::size_t index) const;
    [[nodiscard]] Object* findInstance(const Path& path);
    void unindex(const Object* object);
    void applyDescription(const Model& model);
    void runInitializer(Task* initializer);

    ref_ptr<Device> m_device;
    ObjectList m_children;
    HashTable<Name, Namesakes> m_index; ///< By the names that the children were added with. No list is empty.
    bool m_isRebinding = false;
    bool m_mustRebindAgain = false;
};

/// The system root, which vyrCore::init() loads from "Root.vyrComponent". Null before that, and if it failed.
[[nodiscard]] VYR_EXPORT Component* root();

/// Loads the system root again from "Root.vyrComponent", in place of the one there is. vyrCore::init() calls it.
VYR_EXPORT void loadSystemRoot();

} // namespace vyr
