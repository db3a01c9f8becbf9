/*
 * Loads attributes of the scalar, pointer, shared and vector kinds from XML and checks their
 * settings, error messages, printed text and stored values. A test parses a text into the
 * fixture's document, hands the root element to the load() of a kind and queries the attribute
 * that comes back. The last test puts attributes into an AttributeContainer, which makes a value
 * from the attribute's default when it is first asked for and keeps it from then on.
 */
#include <vyr/Init.h>
#include <vyr/Logger.h>
#include <vyr/value/Value.h>
#include <vyrData/attribute/Attribute.h>
#include <vyrData/attribute/AttributeContainer.h>
#include <vyrData/format/AbstractType.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <sstream>

namespace vyrData {
namespace {

using testing::HasSubstr;
using vyr::ref_ptr;
using vyr::test::failureOf;

// Gives the loaders of the different kinds one signature, so that a table can hold them as plain
// function pointers.
template <typename Kind>
vyr::Object* loadAs(vyr::TiXmlElement* element) {
    return Kind::load(element);
}

class AttributeTest : public testing::Test {
protected:
    // The framework makes a new fixture for each test, so init() has to bear being called again in
    // one process.
    AttributeTest() { vyrCore::init(); }

    /// The element of a text, which lives as long as the fixture.
    vyr::TiXmlElement* element(const char* xml) {
        // Frees the tree of the previous call: an element handed out earlier is dead after this,
        // so load from it before parsing the next text.
        m_document.Clear();
        m_document.Parse(xml);
        return m_document.RootElement();
    }

    // Needs an attribute with a count, since getNumElements() is null when the count is absent or
    // 1. Reads the raw memory of the value as 64 bits.
    static std::uint64_t countOf(const Attribute* attribute) {
        return *static_cast<const std::uint64_t*>(attribute->getNumElements()->ptr());
    }

    vyr::TiXmlDocument m_document;
};

TEST_F(AttributeTest, AScalarTakesItsTypeAndTheDefaultsOfTheFormat) {
    const ref_ptr<ScalarAttribute> attribute =
        ScalarAttribute::load(element("<Attribute.Scalar name='velocity' type='Vec3'/>"));
    const AbstractFormat* format = getType("Vec3")->getDefaultFormat();
    EXPECT_EQ(attribute->getName(), "velocity");
    EXPECT_EQ(attribute->getType(), getType("Vec3"));
    EXPECT_EQ(attribute->getDefaultFormat(), format);
    // Expects the format's own object and not an equal copy, so changing the value through this
    // attribute would change it for the format too.
    EXPECT_EQ(attribute->getDefaultValue(), format->getDefaultValue());
    EXPECT_EQ(attribute->getPersistency(), Attribute::DYNAMIC);
    EXPECT_EQ(attribute->getNumElements(), nullptr);
    EXPECT_EQ(attribute->getId(), Attribute::INVALID_ID);
    EXPECT_EQ(attribute->getEntity(), nullptr);
    EXPECT_EQ(attribute->fullName(), "velocity");
    EXPECT_EQ(attribute->getModel(), ScalarAttribute::ClassModel());
}

TEST_F(AttributeTest, ReadsItsValueFormatPersistencyAndElementCount) {
    const ref_ptr<ScalarAttribute> attribute = ScalarAttribute::load(
        element("<Attribute.Scalar name='mass' type='Real' format='32bit' value='2.5' persistency='frame' "
                "numElements='3'/>"));
    EXPECT_EQ(attribute->getDefaultFormat(), getFormat("Real:32bit"));
    EXPECT_EQ(attribute->getDefaultValue()->get<float>(), 2.5f);
    EXPECT_EQ(attribute->getPersistency(), Attribute::FRAME);
    EXPECT_EQ(attribute->getNumElements()->getName(), "numElements");
    EXPECT_EQ(countOf(attribute.get()), 3u);

    const ref_ptr<ScalarAttribute> fixed =
        ScalarAttribute::load(element("<Attribute.Scalar name='a' type='Int' persistency='static'/>"));
    EXPECT_EQ(fixed->getPersistency(), Attribute::STATIC);
    // A count of 1 is stored as no count at all, so code that reads the count has to take null as
    // one element.
    const ref_ptr<ScalarAttribute> one =
        ScalarAttribute::load(element("<Attribute.Scalar name='a' type='Int' numElements='1'/>"));
    EXPECT_EQ(one->getNumElements(), nullptr);

    // The leading @ turns the text into a binding; the path is kept without it and needs no target
    // at load time.
    const ref_ptr<ScalarAttribute> bound =
        ScalarAttribute::load(element("<Attribute.Scalar name='a' type='Int' numElements='@somewhere.count'/>"));
    EXPECT_EQ(bound->getNumElements()->getBindPath(), vyr::Path("somewhere.count"));
}

TEST_F(AttributeTest, RefusesWhatItCannotRead) {
    // Persistency names are case-sensitive: 'static' loads in the test above, while 'Static' is
    // refused here.
    const struct {
        const char* xml;
        const char* message;
        vyr::Object* (*load)(vyr::TiXmlElement*);
    } cases[] = {
        {"<Attribute.Scalar type='Real'/>", "Attribute must have a name!", &loadAs<ScalarAttribute>},
        {"<Attribute.Scalar name='a' type='Real' defaultValue='1'/>", "Attribute syntax update, Use 'value' instead!",
         &loadAs<ScalarAttribute>},
        {"<Attribute.Scalar name='a' type='Real' persistency='Static'/>", "Unknown persistency type 'Static'",
         &loadAs<ScalarAttribute>},
        {"<Attribute.Pointer/>", "Attribute must have a name!", &loadAs<PointerAttribute>},
        {"<Attribute.Shared type='Real'/>", "Attribute must have a name", &loadAs<SharedAttribute>},
        {"<Attribute.Shared name='g'/>", "Attribute must have a type", &loadAs<SharedAttribute>},
        {"<Attribute.Shared name='g' type='Nothing'/>", "No type named 'Nothing'", &loadAs<SharedAttribute>},
        {"<Attribute.Vector type='Real'/>", "Attribute must have a name!", &loadAs<VectorAttribute>},
        {"<Attribute.Vector name='tags' type='String'/>",
         "The elements of a vector must be plain data, and String is not", &loadAs<VectorAttribute>},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.xml);
        // Parsed outside the lambda, so that a message caught there comes from load(). The ref_ptr
        // inside frees the object if a load succeeds against expectation.
        vyr::TiXmlElement* parsed = element(each.xml);
        EXPECT_THAT(failureOf([&] { const ref_ptr<vyr::Object> result = each.load(parsed); }), HasSubstr(each.message));
    }
}

TEST_F(AttributeTest, PointerAndSharedAttributesHaveFixedSettings) {
    // The type and persistency in the text are passed over: it asks for a static Real and gets a
    // dynamic Pointer.
    const ref_ptr<PointerAttribute> pointer =
        PointerAttribute::load(element("<Attribute.Pointer name='owner' type='Real' persistency='static'/>"));
    EXPECT_EQ(pointer->getType(), getType("Pointer"));
    EXPECT_EQ(pointer->getPersistency(), Attribute::DYNAMIC);
    EXPECT_EQ(pointer->getModel(), PointerAttribute::ClassModel());

    const ref_ptr<SharedAttribute> shared =
        SharedAttribute::load(element("<Attribute.Shared name='gravity' type='Vec3' value='Vec3(0, 0, -9.81)'/>"));
    EXPECT_EQ(shared->getType(), getType("Vec3"));
    EXPECT_EQ(shared->getDefaultFormat(), getType("Vec3")->getDefaultFormat());
    EXPECT_EQ(shared->getExpression(), "Vec3(0, 0, -9.81)");
    EXPECT_EQ(shared->getPersistency(), Attribute::STATIC);
    const ref_ptr<SharedAttribute> empty = SharedAttribute::load(element("<Attribute.Shared name='g' type='Real'/>"));
    EXPECT_EQ(empty->getExpression(), "");
}

TEST_F(AttributeTest, PrintsThroughTheAsciiFormat) {
    const ref_ptr<ScalarAttribute> attribute =
        ScalarAttribute::load(element("<Attribute.Scalar name='mass' type='Real'/>"));
    // print() takes untyped memory, so the variable has to match the attribute's default format,
    // which for a plain Real is a double.
    const double mass = 2.5;
    std::ostringstream text;
    attribute->print(&mass, text);
    EXPECT_EQ(text.str(), "2.5");

    // Given neither a format nor a value, yet getDefaultValue() is dereferenced below, so the
    // defaults of the type have to step in.
    const ref_ptr<Attribute> job = new Attribute("job", getType("Job"), nullptr, nullptr, Attribute::DYNAMIC, nullptr);
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_INFO);
    std::ostringstream nothing;
    job->print(job->getDefaultValue()->ptr(), nothing);
    EXPECT_EQ(nothing.str(), "");
    EXPECT_EQ(log.take(), "Can not print value of type 'Job', no ascii format available...\n");
}

TEST_F(AttributeTest, AContainerMakesEachValueOnceAsACopyOfTheDefault) {
    // The text is long enough to live on the heap. A value copied byte by byte would share that
    // memory with the default, and the change or the destruction below would damage it.
    const ref_ptr<ScalarAttribute> name =
        ScalarAttribute::load(element("<Attribute.Scalar name='label' type='String' value='a text too long for the "
                                      "small string optimisation'/>"));
    const ref_ptr<ScalarAttribute> mass =
        ScalarAttribute::load(element("<Attribute.Scalar name='mass' type='Real' value='4'/>"));
    {
        // The containers die at the end of this block, so the check after it also covers what
        // their destructors do to the default.
        AttributeContainer container;
        EXPECT_FALSE(container.hasAttribute(name.get()));
        auto* text = static_cast<vyr::VyrString*>(container.getAttribute(name.get()));
        EXPECT_TRUE(container.hasAttribute(name.get()));
        EXPECT_EQ(*text, "a text too long for the small string optimisation");
        *text += " and changed";
        EXPECT_EQ(container.getAttribute(name.get()), text);

        const AttributeContainer& constant = container;
        // A const container makes missing values too. The mass gets its 4 here, and the later
        // change of the default to 5 does not reach it.
        const auto* value = static_cast<const double*>(constant.getAttribute(mass.get()));
        EXPECT_EQ(*value, 4.0);
        mass->getDefaultValue()->setExpression("5");
        EXPECT_EQ(*static_cast<const double*>(constant.getAttribute(mass.get())), 4.0);

        AttributeContainer other;
        EXPECT_EQ(*static_cast<vyr::VyrString*>(other.getAttribute(name.get())),
                  "a text too long for the small string optimisation");
    }
    EXPECT_EQ(*static_cast<const vyr::VyrString*>(name->getDefaultValue()->ptr()),
              "a text too long for the small string optimisation");
}

} // namespace
} // namespace vyrData
