/*
 * Constructs models and follows their chain of parents, both to decide whether one model extends
 * another and to spell out the line of descent.
 */
#include <vyr/object/Model.h>

#include <vyr/Initializer.h>

namespace vyr {

namespace {

const InitializerRegistrator s_componentModel(&Component::ClassModel);
const InitializerRegistrator s_namespaceModel(&Namespace::ClassModel);

} // namespace

Model* Namespace::ClassModel() {
    static Model* const s_model = createBuiltinModel("Namespace", Component::ClassModel());
    return s_model;
}

Model::Model(const Name& name, const Name& implementationName)
    : Component(name, ClassModel()), m_implementationName(implementationName) {}

Model::Model(const Name& name, Model* parent) : Model(name, parent, ClassModel()) {}

// A model is compatible with itself and its ancestors, not with its descendants. A null argument
// gives false, since the loop ends before it would compare null.
bool Model::isCompatible(const Model* other) const {
    for (const Model* model = this; model; model = model->m_parent) {
        if (model == other)
            return true;
    }
    return false;
}

VyrString Model::fullInheritancePath() const {
    VyrString text = fullPath();
    for (const Model* model = m_parent; model; model = model->m_parent)
        text += " -> " + model->fullPath();
    return text.replace("@", "");
}

} // namespace vyr
