#include <vyr/Immortal.h>
#include <vyr/object/ComponentPlugin.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/value/Value.h>
#include <vyrData/format/Format.h>

#include <vector>

// A plug-in that leaves its code, a tag and a format of its own behind in the object tree.
namespace {

vyr::Immortal<vyrData::Format<std::vector<int>>> s_contacts("Contacts", "default", nullptr, true);

class Body : public vyr::Component {
public:
    static vyr::Model* ClassModel() {
        static vyr::Model* const s_model = vyr::createBuiltinModel("Test.BodyClass", Component::ClassModel());
        return s_model;
    }

    explicit Body(vyr::Device* device) : Component("body", ClassModel(), device) {
        auto* contacts = new vyr::AbstractValue("contacts", &*s_contacts);
        static_cast<std::vector<int>*>(contacts->ptr())->resize(100);
        addObject(contacts);
        addObject(&m_mass);
    }

private:
    vyr::Val<double> m_mass{"mass", 2.5};
};

class BodyPlugin : public vyr::AbstractComponentPlugin {
public:
    BodyPlugin() : AbstractComponentPlugin("Test.Body") {
        // Enough of them to make the table of loaders move.
        for (int i = 0; i < 100; ++i)
            const vyr::XmlLoaderRegistrator loader(
                "Body" + std::to_string(i), [](vyr::TiXmlElement*, vyr::Device* device) { return new Body(device); });
    }

    vyr::Component* create(vyr::Device* device) override { return new Body(device); }
    vyr::Model* getModel() override { return Body::ClassModel(); }
};

BodyPlugin s_plugin;

} // namespace
