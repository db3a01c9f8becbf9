/*
 * Tests vyrGL buffers against what GL itself reports: the size, usage, contents and deletion of
 * their buffer objects and the binding that transfers leave behind. GlBuffers makes buffers
 * directly or through the device and moves rows with sendData and receiveData. CpuAndGl puts a
 * vyrData::Buffer above them and follows its rows between the CPU copy and the GL copy. There a
 * copy is updated before it is used and committed after it is written, which lets the other copy
 * catch up.
 */
#include "GlContext.h"

#include <vyr/Init.h>
#include <vyr/math/Vec.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrGL/Buffer.h>
#include <vyrGL/Device.h>

#include "support/Descriptions.h"
#include "support/LogCapture.h"

#include <GL/glew.h>

#include <array>
#include <cstring>
#include <vector>

namespace vyrGL::test {
namespace {

using vyr::ref_ptr;
using vyr::test::failureOf;
using vyrData::getFormat;
using vyrData::getType;

/// A row of "Vec3:32bit". Its padding is no part of its value.
struct Vec3f {
    // Four floats make up the 16 bytes per row that the size checks count on. The comparison skips
    // w, so only a memcmp can tell whether the padding was kept.
    float x, y, z, w;
    bool operator==(const Vec3f& other) const { return x == other.x && y == other.y && z == other.z; }
};

/// Bytes of the buffer object's storage, as GL reports them.
GLint bytesOf(GLuint name) {
    // The size can only be asked of a bound buffer, so the former binding is saved here and put
    // back at the end. Otherwise the check would disturb the state that the tests look at.
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // GL leaves the variable alone when a query fails, so -1 marks a failure and cannot be taken
    // for an empty buffer.
    GLint bytes = -1;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
    return bytes;
}

/// Counts the calls that make, bind and delete buffer objects while it lives, and lets none of them through.
class BufferObjectCalls {
public:
    BufferObjectCalls() {
        // The count is shared by all objects of the class, so it starts again with each new one.
        s_count = 0;
        // Lambdas without captures convert to the plain function pointers that GLEW keeps. They
        // cannot reach an object, which is why the count is static.
        __glewGenBuffers = [](GLsizei, GLuint*) { ++s_count; };
        __glewBindBuffer = [](GLenum, GLuint) { ++s_count; };
        __glewDeleteBuffers = [](GLsizei, const GLuint*) { ++s_count; };
    }
    ~BufferObjectCalls() {
        __glewGenBuffers = m_gen;
        __glewBindBuffer = m_bind;
        __glewDeleteBuffers = m_delete;
    }
    // The destructor of a copy would put the real entry points back while the first object is
    // still counting.
    BufferObjectCalls(const BufferObjectCalls&) = delete;
    BufferObjectCalls& operator=(const BufferObjectCalls&) = delete;

    [[nodiscard]] static int count() { return s_count; }

private:
    static inline int s_count = 0;
    // These initialisers run before the constructor's body, so they save the real entry points
    // before the body replaces them.
    PFNGLGENBUFFERSPROC m_gen = __glewGenBuffers;
    PFNGLBINDBUFFERPROC m_bind = __glewBindBuffer;
    PFNGLDELETEBUFFERSPROC m_delete = __glewDeleteBuffers;
};

class GlBuffers : public GlTest {
protected:
    GlBuffers() { vyrCore::init(); }

    /// A GL buffer of that many rows of the device's format for the type.
    static ref_ptr<Buffer> makeBuffer(const char* type, std::size_t rows) {
        ref_ptr<Buffer> buffer = new Buffer(getType(type), device(), Buffer::DYNAMIC_DRAW);
        // With false the new rows do not get the default value, so a test has to send rows before
        // it can rely on what it reads.
        buffer->resize(rows, false);
        return buffer;
    }

    static Device* device() { return Device::instance(); }
};

TEST_F(GlBuffers, OfEveryConstructorOwnAnObjectOfOneRowFromTheStart) {
    const vyrData::AbstractType* type = getType("Vec3");
    const vyrData::AbstractFormat* narrow = type->getFormat("32bit");
    const ref_ptr<vyr::Value<double>> fill = new vyr::Value<double>("fill", 1.0);
    // The first buffer leaves the format to the device, the second names it, and the third also
    // brings its own default value and a plain GL usage.
    const ref_ptr<Buffer> buffers[] = {
        new Buffer(type, device(), Buffer::DYNAMIC_DRAW),
        new Buffer(type, narrow, device(), Buffer::DYNAMIC_DRAW),
        new Buffer(getType("Real"), getType("Real")->getFormat("32bit"), fill, device(), GL_STATIC_DRAW),
    };
    for (const ref_ptr<Buffer>& buffer : buffers) {
        SCOPED_TRACE(buffer->getFormat()->fullName());
        // GL never gives the name 0 to a buffer object, so 0 would mean that none was made.
        ASSERT_NE(buffer->getImplementation(), 0u);
        EXPECT_TRUE(glIsBuffer(buffer->getImplementation()));
        // The object has room for one row although nothing was resized: 16 bytes for Vec3:32bit, 4
        // for Real:32bit.
        EXPECT_EQ(bytesOf(buffer->getImplementation()), static_cast<GLint>(buffer->getFormat()->getSize()));
        EXPECT_EQ(buffer->getDevice(), device());
    }
    EXPECT_EQ(buffers[0]->getFormat(), narrow) << "the device's format for the type";
    EXPECT_EQ(buffers[0]->getDefaultValue(), narrow->getDefaultValue());
    EXPECT_EQ(buffers[2]->getDefaultValue(), fill.get());

    GLint usage = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]->getImplementation());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(usage, GL_STATIC_DRAW);
}

TEST_F(GlBuffers, TransfersReadBackWhatTheyWroteAndLeaveTheBindingAlone) {
    const ref_ptr<Buffer> buffer = makeBuffer("Real", 8);
    GLuint client = 0;
    glGenBuffers(1, &client);
    // Plays the part of a binding that the client relies on. The transfers work on another buffer,
    // and this one must still be bound after all four of them.
    glBindBuffer(GL_ARRAY_BUFFER, client);

    const std::array<float, 3> written = {1.5f, -2.0f, 1e30f};
    // Rows 3, 4 and 5 of the 8 are written. A blocking transfer is over when it returns, so there
    // is no tag to wait for.
    EXPECT_EQ(device()->sendData(written.data(), buffer, 3, written.size(), true), nullptr);
    std::array<float, 3> read = {};
    EXPECT_EQ(device()->receiveData(read.data(), buffer, 3, read.size(), true), nullptr);
    EXPECT_EQ(read, written);

    // Without blocking each gives a tag of its own that is done at once.
    const ref_ptr<vyr::SyncTag> sent = device()->sendData(written.data(), buffer, 0, 1, false);
    const ref_ptr<vyr::SyncTag> received = device()->receiveData(read.data(), buffer, 0, 1, false);
    ASSERT_NE(sent, nullptr);
    ASSERT_NE(received, nullptr);
    EXPECT_NE(sent, received);
    EXPECT_NE(dynamic_cast<SyncTag*>(sent.get()), nullptr);
    EXPECT_NE(dynamic_cast<SyncTag*>(received.get()), nullptr);
    EXPECT_EQ(sent->getStatus(), vyr::SyncTag::DONE);
    EXPECT_EQ(received->wait(), vyr::SyncTag::DONE);
    EXPECT_EQ(read[0], 1.5f);

    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), client);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &client);
}

TEST_F(GlBuffers, KeepTheirRowsBitForBitWhenTheyGrow) {
    const ref_ptr<Buffer> buffer = makeBuffer("Vec3", 5);
    const GLuint before = buffer->getImplementation();
    // The values are chosen to show any conversion on the way: multiples of 0.1 are rounded,
    // -1e-39f is too small for a normal float, and 7 sits in the padding.
    std::vector<Vec3f> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back({static_cast<float>(i), 0.1f * static_cast<float>(i), -1e-39f, 7.0f});
    device()->sendData(rows.data(), buffer, 0, rows.size(), true);

    // Only the capacity grows, to 1000 rows of 16 bytes, which is 16000 bytes in a new object. The
    // five rows have to be carried over from the old one before it is deleted.
    buffer->reserve(1000);
    EXPECT_NE(buffer->getImplementation(), before) << "a new object";
    EXPECT_FALSE(glIsBuffer(before)) << "the old one is deleted";
    EXPECT_EQ(bytesOf(buffer->getImplementation()), 1000 * 16);
    std::vector<Vec3f> kept(rows.size());
    device()->receiveData(kept.data(), buffer, 0, kept.size(), true);
    // Compares the padding too, which Vec3f's own comparison leaves out, so the 7 in w must have
    // come along.
    EXPECT_EQ(std::memcmp(kept.data(), rows.data(), rows.size() * sizeof(Vec3f)), 0);
}

TEST_F(GlBuffers, FillNewRowsWithTheDefaultValueInTheirOwnFormat) {
    const ref_ptr<vyr::Value<vyr::Vec3>> fill = new vyr::Value<vyr::Vec3>("fill", vyr::Vec3(0.25, -8, 3));
    const vyrData::AbstractType* type = getType("Vec3");
    const ref_ptr<Buffer> buffer = new Buffer(type, type->getFormat("32bit"), fill, device(), Buffer::DYNAMIC_DRAW);
    // The steps tell old rows from new ones. Both first rows get the fill, row 0 is then
    // overwritten with zeros, and growing to 5 may fill only rows 2 to 4. Row 1 still has its fill
    // from the first resize.
    buffer->resize(2, true);
    const Vec3f zero = {0, 0, 0, 0};
    device()->sendData(&zero, buffer, 0, 1, true);
    buffer->resize(5, true);

    std::vector<Vec3f> rows(5);
    device()->receiveData(rows.data(), buffer, 0, rows.size(), true);
    // The fill is given in doubles, but 0.25, -8 and 3 are exact as floats too, so the rows can be
    // compared for equality.
    const Vec3f expected = {0.25f, -8.0f, 3.0f, 0.0f};
    EXPECT_EQ(rows[0], zero) << "a row that was there stays";
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected) << i;
}

TEST_F(GlBuffers, SwapTheirObjectsAndSizesWithoutABuffer) {
    const ref_ptr<Buffer> small = makeBuffer("Real", 2);
    const ref_ptr<Buffer> large = makeBuffer("Real", 40);
    const GLuint smallName = small->getImplementation();
    const GLuint largeName = large->getImplementation();
    // The capacity may be larger than the 40 rows asked for, so it is noted before the swap
    // instead of being assumed.
    const std::size_t largeCapacity = large->capacity();
    small->swap(large);
    EXPECT_EQ(small->getImplementation(), largeName);
    EXPECT_EQ(large->getImplementation(), smallName);
    EXPECT_EQ(small->size(), 40u);
    EXPECT_EQ(small->capacity(), largeCapacity);
    EXPECT_EQ(large->size(), 2u);
}

TEST_F(GlBuffers, AreMadeInTheDevicesFormatForEachType) {
    struct Case {
        const char* type;
        const char* asked;
        const char* made;
    };
    // The last two types keep the format asked for. The others come out in one format per type
    // whatever was asked: UInt is widened from 8bit to 32bit, while Real is narrowed from 64bit.
    for (const auto& [type, asked, made] : {
             Case{"Vec3", "64bit", "Vec3:32bit"},
             Case{"Vec3", "32bit", "Vec3:32bit"},
             Case{"Real", "64bit", "Real:32bit"},
             Case{"Int", "64bit", "Int:32bit"},
             Case{"UInt", "8bit", "UInt:32bit"},
             Case{"Vec4i", "64bit", "Vec4i:32bit"},
             Case{"Line", "64bit", "Line:32bit"},
             Case{"EntityPtr", "", "EntityPtr:IndexOnly"},
             Case{"Matrix4x4", "64bit", "Matrix4x4:64bit"},
             Case{"Vec3u", "64bit", "Vec3u:64bit"},
         }) {
        SCOPED_TRACE(type);
        const vyrData::AbstractType* abstractType = getType(type);
        // An empty text has the terminating zero as its first character, so it selects the type's
        // default format.
        const vyrData::AbstractFormat* format =
            *asked ? abstractType->getFormat(asked) : abstractType->getDefaultFormat();
        ASSERT_NE(format, nullptr);
        const ref_ptr<vyrData::DeviceBuffer> buffer = device()->createBuffer(abstractType, format, nullptr);
        ASSERT_NE(dynamic_cast<Buffer*>(buffer.get()), nullptr);
        EXPECT_EQ(buffer->getFormat()->fullName(), made);
    }
    EXPECT_EQ(device()->getTypeFormat(getType("EntityPtr"))->getSize(), 4u);
}

TEST_F(GlBuffers, RefuseRowsThatCannotReachTheDevice) {
    const vyrData::AbstractType* bound = getType("Bound1");
    // Bound1 must reach the device as 32bit, and no conversion leads there from 64bit. The last
    // buffer of this test starts out as 32bit, needs no conversion and is accepted.
    EXPECT_EQ(failureOf([&] { static_cast<void>(device()->createBuffer(bound, bound->getFormat("64bit"), nullptr)); }),
              "'Bound1:64bit' can not be converted to 'Bound1:32bit' for the OpenGL device");
    EXPECT_EQ(failureOf([&] { static_cast<void>(device()->createBuffer(getType("String"))); }),
              "'String' can not be kept in an OpenGL buffer: its elements are no plain data");
    const ref_ptr<vyrData::DeviceBuffer> narrow = device()->createBuffer(bound, bound->getFormat("32bit"), nullptr);
    EXPECT_EQ(narrow->getFormat(), bound->getFormat("32bit")) << "in its own format it is fine";
}

TEST_F(GlBuffers, CannotReadRawRows) {
    const ref_ptr<Buffer> buffer = makeBuffer("Real", 1);
    const float row = 1;
    EXPECT_DEATH(buffer->read(&row, 1, getFormat("Real")), "TODO");
}

TEST_F(GlBuffers, EndTheProcessAtAGlErrorThatTheClientLeft) {
    const ref_ptr<Buffer> buffer = makeBuffer("Real", 1);
    const float row = 1;
    // GL_TRIANGLES is nothing that glEnable can switch on, so GL records the error 1280 and keeps
    // it until it is asked. The check in the transfer finds it and ends the process, although the
    // transfer did not cause it. The death test runs this in a child process, so the other tests
    // go on.
    EXPECT_DEATH(
        {
            glEnable(GL_TRIANGLES);
            static_cast<void>(device()->sendData(&row, buffer, 0, 1, true));
        },
        "GlCheck.cpp:[0-9]+\\] vyrAbort: : Open GL error: 1280:invalid enumerant \\(.*Device.cpp:[0-9]+\\)");
}

TEST_F(GlBuffers, OutlivingTheirContextAreLeftToItWithoutAGlCall) {
    vyr::test::LogCapture log(vyr::Notify::NOTIFY_INFO);
    ref_ptr<vyrData::Buffer> rows = new vyrData::Buffer("rows", getFormat("Vec3"), nullptr);
    rows->resize(10, true);
    auto* copy = static_cast<Buffer*>(rows->getDeviceBuffer(device()));
    copy->update();
    // The name is noted now because copy points to nothing valid once rows is released.
    const GLuint name = copy->getImplementation();
    {
        // The context goes first and the counting starts after it. At the end of the scope they
        // are undone in reverse, so the real entry points are back before GL is used again.
        WithoutContext none;
        const BufferObjectCalls calls;
        // Drops the reference to the buffer, which destroys its GL copy too, while no context is
        // current.
        rows = nullptr;
        EXPECT_EQ(calls.count(), 0);
    }
    EXPECT_EQ(log.take(), "Unable to properly deallocate OpenGL buffer, the OpenGL context is missing\n");
    EXPECT_TRUE(glIsBuffer(name)) << "the context still has it";
    // The object was left to the context, so the test has to delete it by itself.
    glDeleteBuffers(1, &name);
}

/// A Buffer of 64-bit vectors, with its copies on the CPU and the GL device.
class CpuAndGl : public GlBuffers {
protected:
    void writeOnCpu(const std::vector<vyr::Vec3>& values) {
        // The buffer must already have at least as many rows as there are values, since the copy
        // below checks no bounds. Without the commit the GL copy would not learn of the new rows.
        vyrData::CpuBuffer* cpu = rows->getCpuBuffer();
        cpu->update();
        std::copy(values.begin(), values.end(), static_cast<vyr::Vec3*>(cpu->ptr()));
        cpu->commit();
    }

    std::vector<vyr::Vec3> readOnCpu() {
        vyrData::CpuBuffer* cpu = rows->getCpuBuffer();
        cpu->update();
        const auto* first = static_cast<const vyr::Vec3*>(cpu->ptr());
        // Copies the rows out, so the result stays valid when the buffer changes later.
        return {first, first + cpu->size()};
    }

    Buffer* glCopy() { return static_cast<Buffer*>(rows->getDeviceBuffer(device())); }

    std::vector<Vec3f> readOnGl() {
        Buffer* copy = glCopy();
        // Brings over what was committed on the CPU. The size is read only afterwards, because the
        // update may change it.
        copy->update();
        std::vector<Vec3f> values(copy->size());
        device()->receiveData(values.data(), copy, 0, values.size(), true);
        return values;
    }

    // Must be declared before rows, whose initialiser uses it; members are initialised in the
    // order of their declaration.
    const ref_ptr<vyr::Value<vyr::Vec3>> fill = new vyr::Value<vyr::Vec3>("fill", vyr::Vec3(9, 9, 9));
    const ref_ptr<vyrData::Buffer> rows = new vyrData::Buffer("rows", getFormat("Vec3"), fill);
};

TEST_F(CpuAndGl, RowsMakeTheWayToTheGlAndBack) {
    rows->resize(3, true);
    // All these numbers are exact as floats, so the way through the 32-bit GL copy loses nothing.
    writeOnCpu({vyr::Vec3(1, 2, 3), vyr::Vec3(-0.5, 0.25, 1e6), vyr::Vec3(0, 0, -7)});
    EXPECT_EQ(readOnGl(), (std::vector<Vec3f>{{1, 2, 3, 0}, {-0.5f, 0.25f, 1e6f, 0}, {0, 0, -7, 0}}));

    // The GL copy is written and committed, and the CPU copy catches up from it.
    Buffer* copy = glCopy();
    copy->update();
    const Vec3f written = {4, 5, 6, 0};
    // Only row 1 is sent. Rows 0 and 2 must be current in this copy already, as the CPU takes all
    // three from it after the commit.
    device()->sendData(&written, copy, 1, 1, true);
    copy->commit();
    EXPECT_EQ(readOnCpu(), (std::vector<vyr::Vec3>{vyr::Vec3(1, 2, 3), vyr::Vec3(4, 5, 6), vyr::Vec3(0, 0, -7)}));

    // Grown on the CPU, the GL copy gets the new rows; shrunk and grown again, it drops those given up.
    rows->resize(100, true);
    writeOnCpu(std::vector<vyr::Vec3>(100, vyr::Vec3(1, 1, 1)));
    std::vector<Vec3f> grown = readOnGl();
    ASSERT_EQ(grown.size(), 100u);
    EXPECT_EQ(grown[99], (Vec3f{1, 1, 1, 0}));
    EXPECT_GE(bytesOf(glCopy()->getImplementation()), 100 * 16);
    // The GL copy sees neither step by itself, since it is not updated between them. Rows 2 and 3
    // must still hold the fill of 9 and not the 1 they had before the shrinking.
    rows->resize(2, true);
    rows->resize(4, true);
    EXPECT_EQ(readOnGl(), (std::vector<Vec3f>{{1, 1, 1, 0}, {1, 1, 1, 0}, {9, 9, 9, 0}, {9, 9, 9, 0}}));
}

} // namespace
} // namespace vyrGL::test
