/*
 * Checks how models are found, named, related and kept. getModel takes a path with an optional
 * ':implementation' and a scope; it answers from the models already known, or else reads a
 * description file, searching from the innermost scope outwards. Models hang in one tree under
 * Model::root(), so the tests compare addresses to tell a model that was kept from one made again.
 */
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"
#include "support/Threads.h"

namespace vyr {
namespace {

using test::failureOf;
using testing::HasSubstr;
using vyrIO::Environment;

using Models = test::DescriptionTest;

TEST_F(Models, StartWithThoseThatDescribeEachOther) {
    // These models need each other to exist, so their places are fixed. The third is its own
    // model, while the root has none. Further types may follow, hence only a lower bound on the
    // size.
    const Component::ObjectList& first = Model::root()->getObjects();
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0], Model::ClassModel());
    EXPECT_EQ(first[1], Component::ClassModel());
    EXPECT_EQ(first[2]->getModel(), first[2]);
    EXPECT_EQ(first[3], Object::ClassModel());

    EXPECT_EQ(Object::ClassModel()->getModel(), Model::ClassModel());
    EXPECT_EQ(Model::root()->getModel(), nullptr);
    for (const char* chain : {"Object", "Model -> Component -> Object", "Namespace -> Component -> Object",
                              "Pointer -> Value -> Object", "Type -> Object", "Device -> Component -> Object"}) {
        // Asks for the first word of the chain: strcspn stops at the first space, or at the end
        // for 'Object'.
        const Model* model = getModel(VyrString(chain, std::strcspn(chain, " ")));
        ASSERT_NE(model, nullptr) << chain;
        EXPECT_EQ(model->fullInheritancePath(), chain);
    }
}

TEST_F(Models, ShareNamesWithNamespacesAndReplaceEachOther) {
    // 'Shape' is both a model and the namespace that holds 'Solid', and neither may hide the
    // other.
    Model* base = createBuiltinModel("Shape", Object::ClassModel());
    Model* box = createBuiltinModel("Shape.Solid.Box", base);
    Model* fast = Model::createModel("Shape.Solid.Box", "fast", box);

    EXPECT_EQ(fast->fullInheritancePath(), "Shape.Solid.Box:fast -> Shape.Solid.Box -> Shape -> Object");
    EXPECT_EQ(fast->fullName(), "Box:fast");
    EXPECT_EQ(fast->getNamespace(), box->getNamespace());
    // Without an implementation the path means the plain model, even though a ':fast' one exists.
    EXPECT_EQ(Model::root()->getResource("Shape.Solid.Box"), box);
    EXPECT_TRUE(fast->isCompatible(fast) && fast->isCompatible(base) && fast->hasParent(base));
    // A model is compatible with itself but is not its own parent, and null is compatible with
    // nothing.
    EXPECT_FALSE(box->isCompatible(fast) || box->isCompatible(nullptr) || box->hasParent(box));

    // Blanks around the parts are ignored. Shape.Other has no Solid.Box, so the search moves out
    // to Shape.
    EXPECT_EQ(getModel(" Solid.Box : fast ", "Shape.Other"), fast);
    // Takes over the name from 'fast'. Once it is removed the name is free, and the earlier model
    // does not return.
    Model* newer = Model::createModel("Shape.Solid.Box", "fast", base);
    EXPECT_EQ(getModel("Shape.Solid.Box:fast"), newer);
    newer->getNamespace()->removeObject(newer);
    EXPECT_EQ(getModel("Shape.Solid.Box:fast"), nullptr);
}

TEST_F(Models, AreReadFromTheInnermostScopeThatHasAFile) {
    describe("Wheel", "<Component name='Wheel'/>");
    // The 'Components.vyr' prefix is not part of the model's path, so this is car.Wheel. A Tyre in
    // car.front meets it before the outer Wheel.
    describe("Components.vyr.car.Wheel", "<Component name='Wheel'/>");
    const std::string file =
        describe("car.front.Tyre", "<Component name='Tyre' source='Wheel'/>"
                                   "<Component name='Tyre' implementation='slick' source='Tyre'/>");

    const Model* slick = getModel("Tyre:slick", "car.front.left");
    ASSERT_NE(slick, nullptr);
    EXPECT_EQ(slick->fullInheritancePath(),
              "car.front.Tyre:slick -> car.front.Tyre -> car.Wheel -> Component -> Object");
    EXPECT_EQ(slick->getSourcePath(), file);
    EXPECT_EQ(getModel("Wheel", "bike")->getPath(), "@Wheel");
    // The search only goes outwards: from 'car' it does not look into car.front.
    EXPECT_EQ(getModel("Tyre", "car"), nullptr);

    EXPECT_EQ(getModel("car.front.Tyre:studded"), nullptr);
    EXPECT_EQ(getModel("car.front.Tyre:slick"), slick) << "reading the file again must not replace it";

    // A known model is answered without its file, so the unreadable text goes unnoticed.
    m_folder.write(file, "not read again");
    EXPECT_EQ(getModel("car.front.Tyre"), slick->getParent());
}

TEST_F(Models, ComeFromAnyRegisteredKindOfFile) {
    // Offers its tag, alias and file extension only while it lives. The scope becomes the
    // implementation, so a model from the top folder is called 'Soup:Root'.
    struct RecipeType : Model::Type {
        RecipeType() : Type("Recipe", "recipe") { addAlias("Dish"); }
        Model* load(TiXmlElement* element, const Path& scope) override {
            return new Model(element->Attribute("name"), Name(scope.str()));
        }
    };
    {
        RecipeType type;
        test::LogCapture log(Notify::NOTIFY_WARNING);
        const std::string file = describe("Soup", "<Dish name='Soup'/><Spoon/><Dish name='Stew'/>", "recipe");
        // The unknown 'Spoon' ends the reading and this call gives null. Soup came before it and
        // is kept, so the next call finds it; Stew came after and is never made.
        EXPECT_EQ(getModel("Soup:Root"), nullptr);
        EXPECT_EQ(log.take(), "Found model file '" + file + "' but no registered model type for tag 'Spoon'\n");
        EXPECT_NE(getModel("Soup:Root"), nullptr);
        EXPECT_EQ(getModel("Stew:Root"), nullptr);
    }
    describe("Cake", "<Dish name='Cake'/>", "recipe");
    EXPECT_EQ(getModel("Cake:Root"), nullptr);
}

TEST_F(Models, BeforeASyntaxErrorAreKeptWhenErrorsDoNotThrow) {
    // Each CR LF pair counts as one line end, which puts the wrong end tag on row 3.
    const std::string file = describe("Torn", "<Component name='Torn'/>\r\n\r\n<Component name='Rest'></Wrong>");
    EXPECT_EQ(failureOf([] { (void)getModel("Torn"); }),
              "Could not open model file '" + file + "', error on row 3: Error reading end tag.\n");

    const test::ErrorsDoNotThrow quiet;
    EXPECT_NE(getModel("Torn"), nullptr);
}

TEST_F(Models, AreMadeOnceForThreadsThatAskTogether) {
    describe("contested.Thing", "<Component name='Thing'/>");
    Model* found[8] = {};
    // Each thread writes only its own slot, so the array needs no lock. Equal addresses show that
    // one model was made.
    test::onLibraryThreads(8, [&](int index) {
        const ref_ptr<Component> thing = Component::load("contested.Thing");
        found[index] = getModel("Thing", "contested");
        EXPECT_EQ(thing->getModel(), found[index]);
    });
    EXPECT_THAT(found, testing::Each(found[0]));
}

TEST_F(Models, TakeTheirPathsFromTheInnermostSearchFolder) {
    // The deepest matching folder wins, not the first in the list. '/sim/da' begins the same text
    // as '/sim/data' but is no parent folder, so it must not match; 'deeper' tests the same
    // against 'deep'.
    searchList() = {"/sim/data", "/sim/data/deep/", "/sim/da", "relative"};
    const std::pair<const char*, const char*> cases[] = {
        {"/sim/data/Components/vyr/Physics/Body.vyrComponent", "Physics.Body"},
        {"/SIM/Data/deep/a/b.x", "a.b"},
        {"/sim/data/deeper/b.x", "deeper.b"},
        {"relative\\a\\..\\b.x", "b"},
    };
    for (const auto& [file, path] : cases)
        EXPECT_EQ(Model::getPath(file, Environment::PLUGIN), path);
    EXPECT_EQ(Model::getNamespace("/sim/data/a/b/c.x", Environment::PLUGIN), "a.b");
    EXPECT_EQ(Model::getNamespace("/sim/data/c.x", Environment::PLUGIN), "");

    // The document is never saved: its name alone decides the root, which comes back without the
    // trailing slash of the list.
    TiXmlDocument document("/sim/data/deep/a.x");
    TiXmlElement* element = appendElement(&document, "Component");
    EXPECT_EQ(Model::getFileSystemRoot(element, Environment::PLUGIN), "/sim/data/deep");
    EXPECT_THAT(failureOf([&] { (void)Model::getFileSystemRoot(element, Environment::COMPONENT_DEV); }),
                HasSubstr("Could not locate component root directory for file \"/sim/data/deep/a.x\". Error at row"));

    const test::ErrorsDoNotThrow quiet;
    test::LogCapture log(Notify::NOTIFY_ERROR);
    // With no matching folder the whole path is converted, and its leading slash becomes a leading
    // dot. In the next case the last dot belongs to the folder 'v1.0', so no extension is cut off.
    EXPECT_EQ(Model::getPath("/sim/data2/x.y", Environment::PLUGIN), ".sim.data2.x");
    EXPECT_EQ(Model::getPath("/sim/data/v1.0/x", Environment::PLUGIN), "v1.0.x");
    EXPECT_EQ(log.take(), "Could not locate component root directory for file \"/sim/data2/x.y\"\n"
                          "Could not locate file extension for file \"/sim/data/v1.0/x\"\n");
}

} // namespace
} // namespace vyr
