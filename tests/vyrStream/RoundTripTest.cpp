/*
 * Writes values and object graphs, reads them back and compares, with one set of tests run over
 * both the binary and the XML archive. A form bundles the write and read functions of one archive
 * kind, and the tests reach it through their parameter. Most plain values and graphs are cases in
 * a table, each a writing step paired with the check that reads the same archive. The other tests
 * deal with who owns restored objects after a finished or an abandoned restore, with damaged
 * input, and with nesting that would exhaust the stack. A count of living nodes ties them together
 * by exposing leaks.
 */
#include <vyr/Init.h>
#include <vyr/Initializer.h>
#include <vyr/Logger.h>

#include "support/ChildProcess.h"
#include "support/CommaLocale.h"
#include "vyrStream/Fixtures.h"

#include <bit>
#include <deque>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>

// What holds for both forms of archive.
namespace vyrStream::test {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;

template <typename T>
using Limits = std::numeric_limits<T>;

struct Form {
    const char* name;
    std::string (*write)(const Writing&);
    void (*read)(const std::string&, const Reading&);
};

// The lambdas capture nothing, so they convert to plain function pointers and hide the archive
// types. A Writing fits both writers because it takes their common base, OutputArchive.
template <typename Writer, typename Reader>
Form form(const char* name) {
    return {name, [](const Writing& write) { return written<Writer>(write); },
            [](const std::string& content, const Reading& read) { readFrom<Reader>(content, read); }};
}

class RoundTrip : public testing::TestWithParam<Form> {
protected:
    // Runs after the test body has dropped its locals, so a node that a test or an archive leaks
    // shows up here as a count above 0.
    ~RoundTrip() override { EXPECT_EQ(Node::s_numAlive, 0); }

    static std::string write(const Writing& writing) { return GetParam().write(writing); }
    static void read(const std::string& content, const Reading& reading) { GetParam().read(content, reading); }
};

INSTANTIATE_TEST_SUITE_P(, RoundTrip,
                         testing::Values(form<OutputArchive, InputArchive>("Binary"),
                                         form<XMLOutputArchive, XMLInputArchive>("Xml")),
                         [](const auto& instance) { return instance.param.name; });

struct Case {
    std::string name;
    Writing write;
    Reading check;
};

/// Tells the two zeros apart, and takes a NaN for itself.
template <typename T>
void expectSame(const T& actual, const T& expected) {
    // Under == a lost sign of -0.0 would pass and a NaN would fail against itself, so the bits are
    // compared. Widening a float to double is exact, which lets one comparison serve both types.
    if constexpr (std::is_floating_point_v<T>)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(double(actual)), std::bit_cast<std::uint64_t>(double(expected)));
    else
        EXPECT_EQ(actual, expected);
}

template <typename T>
Case valueCase(T value) {
    return {"value " + testing::PrintToString(value), [=](OutputArchive& archive) { archive << out("v", value); },
            [=](InputArchive& archive) {
                T actual{};
                archive >> in("v", actual);
                expectSame(actual, value);
            }};
}

template <typename T>
Case attributeCase(T value) {
    const auto write = [=](OutputArchive& archive) {
        // The text goes in as a C string and would end at the first zero character, so text with
        // zeros inside is tried as a value but not as an attribute.
        if constexpr (std::is_same_v<T, std::string>)
            archive.addAttribute("a", value.c_str());
        else
            archive.addAttribute("a", value);
    };
    return {"attribute " + testing::PrintToString(value), write, [=](InputArchive& archive) {
                T actual{};
                archive.getAttribute("a", actual);
                expectSame(actual, value);
            }};
}

template <typename... T>
std::vector<Case> extremeNumbers() {
    // Uses lowest and not min, which for floating point is the smallest positive normal number and
    // not the most negative one.
    return {valueCase(Limits<T>::lowest())..., valueCase(Limits<T>::max())..., attributeCase(Limits<T>::lowest())...,
            attributeCase(Limits<T>::max())...};
}

std::vector<Case> valueCases() {
    std::vector<Case> cases = extremeNumbers<bool, char, signed char, unsigned char, unsigned short, int, unsigned int,
                                             std::uint64_t, float, double>();
    // Cast to float, the smallest double becomes 0, so denormal floats have a test of their own
    // further down.
    for (const double number : {0.1, 1.0 / 3, -0.0, Limits<double>::denorm_min(), Limits<double>::infinity(),
                                -Limits<double>::infinity(), Limits<double>::quiet_NaN()}) {
        cases.insert(cases.end(), {valueCase(number), attributeCase(number), valueCase(static_cast<float>(number)),
                                   attributeCase(static_cast<float>(number))});
    }
    for (const std::string text : {"", " ", "  two  words ", "<a b=\"c\" d='e'>", "&#x41;", "&amp;&#x", "&#65; &",
                                   "]]>", "\r\n\tline\n", "caf\xC3\xA9", "caf\xE9"})
        cases.insert(cases.end(), {valueCase(text), attributeCase(text)});

    cases.insert(
        cases.end(),
        {valueCase("a\0b\0"s), valueCase(vyr::VyrString("a < b")), valueCase(vyr::Name("a & b")),
         valueCase(Limits<short>::min()), valueCase(Limits<std::int64_t>::min()), valueCase(vyr::Vec2(0.1, -2)),
         valueCase(vyr::Vec2f(0.1f, -2)), valueCase(vyr::Vec3(1e-300, 2, 1e300)), valueCase(vyr::Vec3f(0.1f, 2, 3)),
         valueCase(vyr::Quat(0.1, 0.2, 0.3, 0.4)), valueCase(vyr::Range<double>(-1, 2)),
         valueCase(vyr::SPDMatrix3x3(1, 2, 3, 2, 4, 5, 3, 5, 6)), valueCase(vyr::Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9)),
         valueCase(vyr::Matrix3x3f(1, 2, 3, 4, 5, 6, 7, 8, 9)),
         valueCase(vyr::AffineMatrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)),
         valueCase(vyr::AffineMatrix4x4f(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16))});
    return cases;
}

/// A root group whose member points at a node, which points back at the root, and whose child points at the member.
void writeScene(OutputArchive& archive) {
    // Group::store writes the label, the member, the child and then the node part. So the root
    // opens, its member follows, and the node is written inside the member and refers back to the
    // open root. The child comes next with a member of its own, and its pointer finds the root's
    // member already written. That makes five objects, the number checkScene expects, and the
    // root's own pointer to the node ends as a reference.
    Group root;
    Node node(3, &root);
    root.label = "a <root>";
    root.member = Node(2, &node);
    root.child = new Group;
    root.child->next = &root.member;
    root.next = &node;
    archive.writeObjectByRef(&root);
}

void checkScene(InputArchive& archive) {
    const auto* root = dynamic_cast<Group*>(archive.readObjectByRef());
    // Has to be an ASSERT, which leaves the function, because the pointers are followed right
    // below.
    ASSERT_TRUE(root && root->next && root->child);
    EXPECT_EQ(root->label, "a <root>");
    EXPECT_EQ(root->member.value, 2);
    EXPECT_EQ(root->member.next, root->next);
    EXPECT_EQ(root->next->value, 3);
    EXPECT_EQ(root->next->next, root);
    EXPECT_EQ(root->child->next, &root->member);
    EXPECT_EQ(root->child->child, nullptr);
    EXPECT_TRUE(root->isDynamicallyAllocated());
    EXPECT_FALSE(root->member.isDynamicallyAllocated());
    EXPECT_EQ(archive.getNumObjectsRead(), 5);
}

void writeDisabled(OutputArchive& archive) {
    Node disabled(1);
    disabled.setEnableSerialization(false);
    const Node node(2, &disabled);
    // A disabled object and a null written by value leave no record: the first read in
    // checkDisabled already gets the node with value 2. Behind a pointer, a disabled object is
    // stored as null.
    archive.writeObjectByVal(disabled);
    archive.write(nullptr, STORE_BY_VALUE);
    archive.writeObjectByRef(&node);
    EXPECT_EQ(archive.getNumObjectsWritten(), 1);
    EXPECT_EQ(archive.getNumObjectsSkipped(), 0);
}

void checkDisabled(InputArchive& archive) {
    const Node* node = readNode(archive);
    EXPECT_EQ(node->value, 2);
    EXPECT_EQ(node->next, nullptr);
}

void writeTwiceByValue(OutputArchive& archive) {
    const Node twice(1);
    const Node later(2);
    archive.writeObjectByVal(twice);
    // Writing by value makes a full record each time, under a new id. A later reference means the
    // latest of them, so the reader must get &second and not &first.
    archive.writeObjectByVal(twice);
    for (const Node* node : {&later, &later, &twice})
        archive.writeObjectByRef(node);
}

void checkTwiceByValue(InputArchive& archive) {
    Node first;
    Node second;
    EXPECT_TRUE(archive.readObjectByVal(first));
    EXPECT_TRUE(archive.readObjectByVal(second));
    const Node* later = readNode(archive);
    EXPECT_EQ(later->value, 2);
    EXPECT_EQ(readNode(archive), later);
    EXPECT_EQ(readNode(archive), &second);
}

void writeAfterRefusals(OutputArchive& archive) {
    struct Orphan : Node {
        StorageAgent* getStorageAgent() const override { return nullptr; }
        std::string getClassName() const override { return "t::Orphan"; }
    } orphan;
    EXPECT_EQ(refusal([&] { archive.writeObjectByVal(orphan); }),
              "Unable to get StorageAgent for a referenced object: 't::Orphan', probably missing to declare a Storage "
              "for this class");
    EXPECT_THAT(refusal([&] { archive.writeObjectByRef(&orphan); }),
                testing::MatchesRegex("Exception in: src/.*\\([0-9]+:  Class missing storage agent.\n"
                                      " Probably due to missing definition of: Storage<CLASS>"));
    // The loop refers to itself by its own id. Had a refused orphan used up an id, writer and
    // reader would count differently and the reference would miss.
    Node loop;
    loop.next = &loop;
    archive.writeObjectByRef(&loop);
}

void checkLoop(InputArchive& archive) {
    const Node* loop = readNode(archive);
    EXPECT_EQ(loop->next, loop);
}

void checkTable(const Form& form) {
    std::vector<Case> cases = valueCases();
    cases.insert(cases.end(), {{"shared objects and cycles", writeScene, checkScene},
                               {"disabled objects", writeDisabled, checkDisabled},
                               {"twice by value", writeTwiceByValue, checkTwiceByValue},
                               {"refused objects take no id", writeAfterRefusals, checkLoop}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(form.read(form.write(c.write), c.check));
    }
}

TEST_P(RoundTrip, EverythingComesBackAsItWas) {
    checkTable(GetParam());
}

TEST_P(RoundTrip, NeitherTheLocaleNorStartUpChangesThat) {
    // The start-up and the locale act on the whole process, so a child process keeps them away
    // from other tests. With a decimal comma, 0.1 could turn into 0,1.
    vyr::test::inFreshProcess([] {
        vyrCore::init();
        const vyr::test::CommaLocale locale;
        checkTable(GetParam());
    });
}

TEST_P(RoundTrip, AFinishedRestoreHandsItsObjectsOver) {
    vyr::ref_ptr<Group> root;
    read(write(writeScene), [&](InputArchive& archive) {
        root = dynamic_cast<Group*>(archive.readObjectByRef());
        EXPECT_EQ(root->next->getArchive(), &archive);
        // Without this the archive would delete what nobody holds when it goes. Afterwards the
        // root lives by its count, while the node is uncounted and needs the unique_ptr below.
        archive.setFinished();
    });
    const std::unique_ptr<Node> node(root->next);
    EXPECT_EQ(Node::s_numAlive, 5);
    EXPECT_TRUE(node->isFinished());
    EXPECT_EQ(node->getArchive(), nullptr);
}

TEST_P(RoundTrip, AnAbandonedRestoreDeletesOnlyWhatNobodyHolds) {
    const std::string content = write([](OutputArchive& archive) {
        const Group group;
        const std::vector<Node> nodes(3);
        archive.writeObjectByRef(&group);
        for (const Node& node : nodes)
            archive.writeObjectByRef(&node);
        archive.writeObjectByVal(nodes[0]);
    });

    vyr::ref_ptr<Group> counted;
    std::unique_ptr<Node> finished;
    Node copy;
    read(content, [&](InputArchive& archive) {
        counted = dynamic_cast<Group*>(archive.readObjectByRef());
        finished.reset(readNode(archive));
        finished->setFinished();
        Node* loose = readNode(archive);
        // The assignment gives copy the unique id of an object that the archive will delete, yet
        // copy is a local and must be left alone. Then the third node's record goes into copy and
        // the last one into loose, which is now known under two ids but may be deleted just once.
        // Five nodes live here: the group, its member, finished, loose and copy.
        copy = *loose;
        archive.readObjectByVal(copy);
        archive.readObjectByVal(*loose);
        EXPECT_EQ(Node::s_numAlive, 5);
    });
    EXPECT_EQ(Node::s_numAlive, 4);
    for (const Node* survivor : std::initializer_list<Node*>{counted, finished.get(), &copy})
        EXPECT_EQ(survivor->getArchive(), nullptr);
}

TEST_P(RoundTrip, AnAbandonedRestoreLeavesToADeleteHandlerWhatIsThatOnes) {
    struct Deferring : vyr::DeleteHandler {
        void requestDelete(const vyr::Referenced* object) override { queue.push_back(object); }
        void flush() override {
            // Swapping the queue out first keeps the loop valid: deleting a group may release its
            // child, and that request then lands in the fresh queue.
            for (const vyr::Referenced* object : std::exchange(queue, {}))
                doDelete(object);
        }
        std::vector<const vyr::Referenced*> queue;
    };
    const std::string content = write([](OutputArchive& archive) {
        Group dropped, holder;
        holder.child = new Group;
        for (const Group* group : {&dropped, holder.child.get(), &holder})
            archive.writeObjectByRef(group);
    });

    // Set after writing, so that the writer's own groups are deleted at once and do not end up in
    // the queue.
    vyr::Referenced::setDeleteHandler(new Deferring);
    read(content, [](InputArchive& archive) {
        // The temporary pointer counts the group up and down again, which puts it in the queue
        // while the archive still knows it.
        vyr::ref_ptr(dynamic_cast<Group*>(archive.readObjectByRef()));
        archive.readObjectByRef();
        archive.readObjectByRef();
    });
    // The dropped group has gone through a flush by now, as deleting it directly would leave a
    // dangling pointer in the queue. The holder's end then queued its child, which waits for the
    // next flush.
    EXPECT_EQ(Node::s_numAlive, 2) << "the child, with its member";
    vyr::Referenced::getDeleteHandler()->flush();
    vyr::Referenced::setDeleteHandler(nullptr);
    EXPECT_EQ(Node::s_numAlive, 0);
}

TEST_P(RoundTrip, DenormalFloatsSurviveOnAThreadThatTakesThemForZero) {
    // The denormal mode belongs to the thread, so it ends with it. The temporary jthread joins at
    // the end of this statement.
    std::jthread([] {
        vyr::setDenormalsToZero();
        // Sign bit set and exponent zero: a negative denormal. It is made and compared as bits,
        // because in this mode arithmetic and == would treat it as zero.
        const auto tiny = std::bit_cast<float>(0x80001234u);
        const std::string content = write([&](OutputArchive& archive) {
            archive << out("tiny", tiny);
            archive.addAttribute("tiny", tiny);
        });
        read(content, [](InputArchive& archive) {
            float value = 0, attribute = 0;
            archive >> in("tiny", value);
            archive.getAttribute("tiny", attribute);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x80001234u);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(attribute), 0x80001234u);
        });
    });
}

TEST_P(RoundTrip, ADestroyedObjectIsForgottenUnderEachOfItsIds) {
    const std::string content = write([](OutputArchive& archive) {
        const std::vector<Node> nodes(2);
        archive.writeObjectByVal(nodes[0]);
        archive.writeObjectByVal(nodes[1]);
        archive.writeObjectByRef(&nodes[0]);
    });

    for (const bool isAlsoInAnotherArchive : {false, true}) {
        read(content, [&](InputArchive& archive) {
            auto target = std::make_unique<Node>();
            archive.readObjectByVal(*target);
            // Now target is known under the ids of both records. The reference that follows names
            // the first, so clearing just the latest id would hand out a dangling pointer.
            archive.readObjectByVal(*target);
            // The inner archive takes target over and is gone before target is, yet the outer one
            // must still learn of its end.
            if (isAlsoInAnotherArchive)
                read(content, [&](InputArchive& other) { other.readObjectByVal(*target); });
            target.reset();
            EXPECT_EQ(refusal([&] { archive.readObjectByRef(); }),
                      "During restore an object was referenced of type (t::Node) that has been deleted");
        });
    }
}

TEST_P(RoundTrip, ACutOrDamagedArchiveLoadsOrIsRefused) {
    const std::string content = write(writeScene);
    vyr::Logger::instance()->getNotify()->setNotifyLevel(vyr::Notify::NOTIFY_ERROR);
    const auto loads = [](const std::string& input) {
        const std::string outcome = refusal([&] { read(input, readNode); });
        EXPECT_EQ(Node::s_numAlive, 0);
        return outcome == "(not refused)";
    };

    EXPECT_TRUE(loads(content));
    for (std::size_t i = 0; i < content.size(); ++i) {
        SCOPED_TRACE(i);
        // A shortened archive may load in one case, when just the final line end is missing.
        EXPECT_TRUE(!loads(content.substr(0, i)) || content.substr(i) == "\n");
        // Flipped bits give plausible neighbours: in a storage mode, 4 ^ 12 is 8, which turns a
        // full record into a reference. Either outcome is fine, but another kind of exception or a
        // leaked node fails the test.
        for (const int damage : {content[i] ^ 1, content[i] ^ 2, content[i] ^ 12, 0, 0xF0, int('<'), int('&')}) {
            std::string damaged = content;
            damaged[i] = static_cast<char>(damage);
            loads(damaged);
        }
    }
}

void writeChain(OutputArchive& archive, int length) {
    // A deque keeps its elements in place while it grows; in a vector the pointers to earlier
    // nodes would dangle. The last node made is the head, with value length - 1, and the chain
    // ends at 0.
    std::deque<Node> chain(1);
    for (int i = 1; i < length; ++i)
        chain.emplace_back(i, &chain.back());
    archive.writeObjectByRef(&chain.back());
}

void onSmallStack(std::function<void()> body) {
    const auto run = [](void* function) -> void* {
        (*static_cast<std::function<void()>*>(function))();
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    // The thread gets the address of the local body, which stays valid because the join waits for
    // it.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_P(RoundTrip, ChainsLoadAsFarAsTheStackReaches) {
    constexpr int LENGTH = 2000;
    const std::string content = write([](OutputArchive& archive) { writeChain(archive, LENGTH); });
    read(content, [&](InputArchive& archive) {
        int remaining = LENGTH;
        for (const Node* node = readNode(archive); node; node = node->next)
            ASSERT_EQ(node->value, --remaining);
        EXPECT_EQ(remaining, 0);
    });

    onSmallStack([&] {
        // Each node is stored inside the one before, so depth grows with length. The same 2000
        // nodes loaded above, so the limit follows the stack, and it must throw before the stack
        // overflows.
        EXPECT_THAT(refusal([&] { read(content, readNode); }), HasSubstr("nested"));
        EXPECT_THAT(refusal([] { write([](auto& archive) { writeChain(archive, 10 * LENGTH); }); }),
                    HasSubstr("nested"));
    });
}

TEST(XmlArchive, NestsNoDeeperThanItCanPrintAndFree) {
    onSmallStack([] {
        std::ostringstream stream;
        const auto nestForEver = [&] {
            // An exception is the one way out of this loop. Unwinding then destroys the archive,
            // so the nested sections have to be freed on the small stack as well.
            for (XMLOutputArchive archive(stream);;)
                archive.beginSection("a");
        };
        EXPECT_THAT(refusal(nestForEver), HasSubstr("Sections are nested more than"));
        EXPECT_EQ(stream.str(), "");
    });
}

} // namespace
} // namespace vyrStream::test
