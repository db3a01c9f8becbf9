#pragma once

#include <vyr/HashSet.h>
#include <vyr/Path.h>
#include <vyr/Vector.h>
#include <vyr/Xml.h>
#include <vyr/ref_ptr.h>

#include <cstdint>
#include <iosfwd>

namespace vyr {

class Component;
class Device;
class Model;

/// The base of everything that has a place in the object tree.
///
/// An object has a name, a Model that says what kind of thing it is, and a context: the object that encloses it, which
/// is normally the Component that owns it. It keeps its model alive, but not its context. Nothing here locks, so one
/// thread at a time builds or changes a tree.
class VYR_EXPORT Object : public Referenced {
public:
    [[nodiscard]] static Model* ClassModel();

    explicit Object(const Name& name = Name(), Model* model = ClassModel());

    /// A copy has the same context, but is not its child.
    Object(const Object& other);
    Object& operator=(const Object& other);

    /// Reads what an element says beyond what the constructor took. Loaders call it.
    virtual void configure(TiXmlElement* /*element*/) {}

    /// Appends a description of the object.
    virtual void save(TiXmlElement* /*parent*/) const {}

    /// Appends the object's present state, in a form that configure() applies to an existing object. What does not fit
    /// into XML goes into the folder.
    virtual void snapshot(TiXmlNode* /*parent*/, const VyrString& /*folder*/) const {}

    /// Prints to the standard output stream.
    virtual void printSubtree() const {}

    virtual void setContext(Object* context);

    /// Resolves the paths that the object has stored. Does nothing while the rebind switch is off.
    virtual void rebind() {}

    /// How getResource() finds its result. A plain object answers to the empty path alone.
    [[nodiscard]] virtual Object* getResourceImpl(const Path& path, Model* model);

    /// A component goes on finding a child by the name that it was added with.
    void setName(const Name& name) { m_name = name; }
    [[nodiscard]] const Name& getName() const { return m_name; }

    void setModel(Model* model);
    [[nodiscard]] Model* getModel() const { return m_model; }

    /// That of the model; empty without one.
    [[nodiscard]] Name getImplementationName() const;

    [[nodiscard]] Object* getContext() const { return m_context; }

    /// The outermost context; null when there is none at all.
    [[nodiscard]] Object* getRootContext() const;

    /// Whether the other object encloses this one, directly or not.
    [[nodiscard]] bool hasParent(const Object* other) const;

    /// False when a later child of its context has the same name.
    [[nodiscard]] bool isUnique() const;

    /// As in "@scene.particles": the names of the contexts, starting below the nearest one that is named "Root".
    [[nodiscard]] VyrString getPath() const;

    // The name and the path, followed by ":" and the implementation name where there is one.
    [[nodiscard]] VyrString fullName() const;
    [[nodiscard]] VyrString fullPath() const;

    /// Empty without a model.
    [[nodiscard]] VyrString getModelPath() const;

    /// The object at a path below this one, or null. Given a model, only an object of that kind will do.
    [[nodiscard]] Object* getResource(const Path& path, Model* model = nullptr) { return getResourceImpl(path, model); }
    [[nodiscard]] const Object* getResource(const Path& path, Model* model = nullptr) const;

    /// Asks each context in turn, from the nearest outwards, and takes the first answer that is not this object itself.
    [[nodiscard]] Object* getAutoScopedResource(const Path& path, Model* model = nullptr);
    [[nodiscard]] const Object* getAutoScopedResource(const Path& path, Model* model = nullptr) const;

    // Objects are not tracked: every id has all bits set, no id finds an object, and the set is empty.
    [[nodiscard]] std::uint64_t getId() const { return ~std::uint64_t(0); }
    [[nodiscard]] static Object* getObject(std::uint64_t /*id*/) { return nullptr; }
    [[nodiscard]] static const HashSet<Object*>& getActiveObjects();

    /// The calling thread's rebind switch. While it is on, as it is at first, every change to a tree resolves the paths
    /// that its objects have stored. See RebindScope.
    ///
    /// Threads that the library did not start share the switch of thread 0, so only one of them at a time may load.
    static void setEnableRebind(bool enable);
    [[nodiscard]] static bool getEnableRebind();

    /// Builds an object with the loader that is registered for the element's tag; see XmlLoaderRegistrator.
    ///
    /// Nothing binds until the outermost load ends, which leaves the rebind switch on. A loader's failure is an
    /// XmlError, with its cause nested in it; a binding's is thrown as it is. Like all loads it returns an object for
    /// the caller to take a reference on.
    [[nodiscard]] static Object* load(TiXmlElement* element, Device* device);

    /// Loads every top-level element of a document. A failure appends nothing.
    static void load(const VyrString& path, Device* device, VectorPOD<Object*>& result);

    /// Loads one of the top-level elements with this tag; an empty tag stands for any. Null when there is none.
    [[nodiscard]] static Object* load(const VyrString& path, Device* device, const VyrString& tag = "",
                                      std::size_t index = 0);

    /// The same for the first of them whose attribute has this value.
    [[nodiscard]] static Object* load(const VyrString& path, Device* device, const VyrString& tag,
                                      const VyrString& attribute, const VyrString& value);

    /// Takes a file's path, or a dotted name such as "Physics.Body.vyrComponent", and looks in the current folder and
    /// then among the components. A file that is missing or malformed is an Error, and gives an empty document.
    [[nodiscard]] static TiXmlDocument openDocument(const VyrString& path);

protected:
    ~Object() override;

    /// Whether its parent offers this object to someone who asks for that model. Everything fits a null model.
    [[nodiscard]] virtual bool fits(const Model* model) const;

    /// For an object that stands for another: goes on with a lookup in that one, if there is one. Such detours can lead
    /// in circles, so a lookup that has taken too many of them finds nothing.
    [[nodiscard]] static Object* continueLookupIn(Object* target, const Path& path, Model* model);

    /// It has come to be enclosed by more objects, and must not keep any of those alive.
    virtual void stopHoldingOwners() {}

    /// Lets go of the objects that it points to, as these may point back. A tree is told so when it is discarded.
    virtual void releaseTargets() {}

    /// Writes what a printed tree says of this object after its name and model.
    virtual void describe(std::ostream& /*stream*/) const {}

    [[nodiscard]] static VyrString withImplementation(const VyrString& text, const Name& implementationName);

private:
    friend Component;

    Name m_name;
    Model* m_model = nullptr;
    ref_ptr<Model> m_modelReference; ///< Null in a model that describes itself, which would never die otherwise.
    Object* m_context = nullptr;
};

/// Prints the subtree at a path below the system root, or a Warning that there is none. Meant for a debugger.
VYR_EXPORT void printNode(const char* path);

} // namespace vyr
