#pragma once

#include <vyr/object/Namespace.h>
#include <vyrIO/Environment.h>

namespace vyr {

/// Describes a kind of object at run time: by a dotted path, an implementation name and the model that it extends.
///
/// A class has a built-in model, which its static ClassModel() returns. A description file defines further ones, and is
/// read when one of them is first looked up with getModel(). Models live in a tree of namespaces, which owns them.
/// Any thread may look models up and create them.
class VYR_EXPORT Model : public Component {
public:
    /// A kind of description file. Make one static object of a class derived from it; that is all it takes.
    class VYR_EXPORT Type {
    public:
        /// The name is the tag of the file's top-level elements. It replaces an earlier type of that tag.
        Type(const Name& name, const VyrString& extension);

        /// A copy is not registered.
        Type(const Type&) = default;
        Type& operator=(const Type&) = default;
        virtual ~Type();

        /// Returns a new model, or throws. The scope is the path of the file's namespace.
        [[nodiscard]] virtual Model* load(TiXmlElement* element, const Path& scope) = 0;

        /// Makes it serve one more tag.
        void addAlias(const Name& alias);

        [[nodiscard]] const Name& getName() const { return m_name; }

        /// Without the point.
        [[nodiscard]] const VyrString& getFileExtension() const { return m_extension; }

    private:
        Name m_name;
        VyrString m_extension;
    };

    using SearchList = vyrIO::Environment::Type;

    [[nodiscard]] static Model* ClassModel();

    explicit Model(const Name& name, const Name& implementationName = Name());
    Model(const Name& name, Model* parent);
    Model(const Model&) = default;
    Model& operator=(const Model&) = default;

    /// Tells apart the models of one path. Empty for the default one.
    [[nodiscard]] const Name& getImplementationName() const { return m_implementationName; }

    /// The file that it came from. Empty for a built-in model.
    [[nodiscard]] const VyrString& getSourcePath() const { return m_sourcePath; }
    void setSourcePath(const VyrString& path) { m_sourcePath = path; }

    [[nodiscard]] Model* getParent() const { return m_parent; }
    void setParent(Model* parent) { m_parent = parent; }

    /// Null until it is registered.
    [[nodiscard]] Namespace* getNamespace() const { return dynamic_cast<Namespace*>(getContext()); }

    /// Whether it extends the other model, directly or not.
    [[nodiscard]] bool hasParent(const Model* other) const { return m_parent && m_parent->isCompatible(other); }

    /// Whether it is the other model or extends it.
    [[nodiscard]] bool isCompatible(const Model* other) const;

    // Unlike those of Object, these add the model's own implementation name.
    [[nodiscard]] VyrString fullName() const { return withImplementation(getName(), m_implementationName); }
    [[nodiscard]] VyrString fullPath() const { return withImplementation(getPath(), m_implementationName); }

    /// As in "Parameter.Scalar -> Parameter -> Object".
    [[nodiscard]] VyrString fullInheritancePath() const;

    /// The top of the model tree.
    [[nodiscard]] static Namespace* root();

    /// The empty path gives the root.
    static Namespace* getOrCreateNamespace(const Path& path);

    /// Adds the model to the namespace, and lets lookups find it in place of any earlier one of its path and
    /// implementation name.
    static void registerModel(Namespace* folder, Model* model);

    /// Makes a model and registers it.
    static Model* createModel(const Path& path, const Name& implementationName, Model* parent);

    /// The registered model, or else the one in the description file of that path, or null. A miss is not remembered.
    /// Throws if the file depends on itself.
    [[nodiscard]] static Model* findModel(const Path& path, const Name& implementationName);

    /// Splits "path:implementation". The second half is optional.
    static void parsePathString(const VyrString& text, Path& path, Name& implementationName);

    using Object::getPath;

    /// The dotted path of a file: its place below the innermost folder of the list that holds it, without its extension
    /// and without a leading "Components.vyr.". It is an Error when there is no such folder, or no extension.
    [[nodiscard]] static VyrString getPath(const VyrString& file, SearchList list);
    [[nodiscard]] static VyrString getPath(TiXmlElement* element, SearchList list);

    /// Also reads the element's "implementation".
    [[nodiscard]] static VyrString getPath(TiXmlElement* element, Name& implementationName, SearchList list);

    /// The dotted path without its last name.
    [[nodiscard]] static VyrString getNamespace(const VyrString& file, SearchList list);
    [[nodiscard]] static VyrString getNamespace(TiXmlElement* element, SearchList list);

    /// The innermost folder of the list that holds the element's file. An XmlError when there is none.
    [[nodiscard]] static VyrString getFileSystemRoot(TiXmlElement* element, SearchList list);

protected:
    ~Model() override = default;

private:
    friend struct CoreModels;

    /// For the models that must exist before ClassModel() can answer.
    Model(const Name& name, Model* parent, Model* ownModel) : Component(name, ownModel), m_parent(parent) {}

    Name m_implementationName;
    VyrString m_sourcePath;
    ref_ptr<Model> m_parent;
};

/// Makes and registers the model of a class, which lives as long as the process. Call it once for each class, and
/// before several threads use that class:
///
///     Model* Body::ClassModel() {
///         static Model* const s_model = createBuiltinModel("Physics.Body", Component::ClassModel());
///         return s_model;
///     }
VYR_EXPORT Model* createBuiltinModel(const char* path, Model* parent);

/// Looks for `scope + path`, then in each shorter scope, and last for the path alone. Null when there is no such model.
[[nodiscard]] VYR_EXPORT Model* getModel(const Path& path, const Name& implementationName, const Path& scope);
[[nodiscard]] VYR_EXPORT Model* getModel(const Path& path, const Path& scope = Path());

// These take "path" or "path:implementation".
[[nodiscard]] VYR_EXPORT Model* getModel(const VyrString& text, const Path& scope = Path());
[[nodiscard]] VYR_EXPORT Model* getModel(const char* text, const Path& scope = Path());

/// The model with the path of the element's file and the element's "implementation".
[[nodiscard]] VYR_EXPORT Model* getModel(TiXmlElement* element);

} // namespace vyr
