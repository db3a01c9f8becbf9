#pragma once

#include <vyr/object/Component.h>

namespace vyr {

/// A folder of the model tree, owned by the namespace that holds it. The root lives until the models are released as
/// the process exits; see Model::root().
class VYR_EXPORT Namespace : public Component {
public:
    [[nodiscard]] static Model* ClassModel();

    explicit Namespace(const Name& name, Model* model = ClassModel()) : Component(name, model) {}
    Namespace(const Namespace&) = default;
    Namespace& operator=(const Namespace&) = default;

protected:
    ~Namespace() override = default;
};

} // namespace vyr
