/*
 * Checks the formats that getFormat() builds from names such as "Vector<Real>" and "Array<Vec3>".
 * The tests construct, copy and destroy vectors through the format's untyped functions, then look
 * at the same memory as typed vectors. VectorColumn supplies the rows with an allocator, whose
 * count of allocated elements shows whether blocks were taken and given back. Copying may enlarge
 * the element buffer halfway through, so several tests compare the source as well as the target
 * afterwards.
 */
#include <vyr/math/Vec.h>
#include <vyrData/Array.h>

#include "support/LogCapture.h"
#include "vyrData/entity/VectorColumn.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vyrData {
namespace {

using test::VectorColumn;
using test::VectorOf;
using vyr::VyrString;

TEST(ContainerFormats, AreMadeOnceForEachName) {
    const AbstractFormat* vector = getFormat("Vector<Real>");
    ASSERT_TRUE(vector);
    EXPECT_EQ(getFormat("Vector<Real>"), vector);
    EXPECT_EQ(vector->fullName(), "Vector<Real>");
    // The vector type has this very format as its default, so going from format to type and back
    // ends at the same pointer.
    EXPECT_EQ(vector->getType()->getDefaultFormat(), vector);
    EXPECT_EQ(vector->getSize(), sizeof(VectorOf<double>));
    EXPECT_FALSE(vector->isPlain());
    EXPECT_EQ(vector->getByteSwapFunction(), nullptr);
    // The name is that of the int instantiation although the elements are Real, so it can't tell
    // element types apart.
    EXPECT_EQ(vector->getImplementationName(), typeid(VectorOf<int>).name());
    EXPECT_NE(getFormat("Vector<Real:32bit>"), vector);

    const AbstractFormat* array = getFormat("Array<Vec3>");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->getImplementationName(), typeid(Array<int>).name());
    EXPECT_TRUE(array->isPlain());
    Array<int> view;
    // A new view refers to nothing: its pointer is null, and both ends of its range are
    // INVALID_INDEX rather than 0.
    array->constructElement(&view);
    EXPECT_EQ(view.ptr(), nullptr);
    EXPECT_EQ(view.range().begin(), AbstractArray::INVALID_INDEX);
    EXPECT_EQ(view.range().end(), AbstractArray::INVALID_INDEX);
}

TEST(ContainerFormats, DestroyAnEmptyVectorWithoutAnAllocator) {
    const AbstractFormat* format = getFormat("Vector<Real>");
    // Raw bytes, aligned for a vector, since the format itself begins and ends the life of the
    // object in them.
    alignas(VectorOf<int>) std::byte element[sizeof(VectorOf<int>)];
    format->constructElement(element);
    // Neither vector has an allocator here. Copying and destroying must therefore manage without
    // one as long as there are no elements.
    const VectorOf<int> copy(*reinterpret_cast<VectorOf<int>*>(element));
    format->copyElement(element, &copy);
    EXPECT_TRUE(reinterpret_cast<VectorOf<int>*>(element)->empty());
    format->destroyElement(element);
}

// Runs one column of four rows through the format's copying and destroying functions, for a given
// element type. T must match the format's element in size, as the column reads the memory through
// it.
template <typename T>
void copiesEveryElementByItsOwnSize(const VyrString& elementFormat) {
    SCOPED_TRACE(elementFormat);
    VectorColumn<T> column(elementFormat, 4);
    const AbstractFormat* format = column.format();
    column.fill(0, 5, 1);
    column.fill(1, 9, 100);

    // Into a block that is too small, and then into one that is large enough; the growth of the elements that the
    // first copy causes moves the source too.
    format->copyElement(&column[0], &column[1]);
    EXPECT_GT(column.numElements(), 16);
    EXPECT_EQ(column.contents(0), column.contents(1));
    EXPECT_EQ(column[0].capacity(), 9);
    // Three elements fill a third of the block of 9, which is above a quarter, so the copy keeps
    // the block and its capacity.
    column[1].resize(3);
    format->copyElement(&column[0], &column[1]);
    EXPECT_EQ(column.contents(0), (std::vector<T>{T(100), T(101), T(102)}));
    EXPECT_EQ(column[0].capacity(), 9) << "a quarter full is full enough";

    // Element by element, as the copy to its own format does.
    getTransformer(format, format)(&column[2], &column[0], 2);
    // The count of 2 sends row 0 to row 2 and row 1 to row 3.
    EXPECT_EQ(column.contents(2), column.contents(0));
    EXPECT_EQ(column.contents(3), column.contents(1));

    // A vector of its own takes the allocator of the one it copies.
    alignas(VectorOf<T>) std::byte outside[sizeof(VectorOf<T>)];
    // The bytes hold no vector yet, so this constructs one from the source, whereas copyElement()
    // expects a living target.
    format->initializeElement(outside, &column[0]);
    auto& copy = *reinterpret_cast<VectorOf<T>*>(outside);
    EXPECT_EQ(std::vector<T>(copy.begin(), copy.end()), column.contents(0));
    EXPECT_NE(copy.ptr(), column[0].ptr());
    // The copy's block comes from the column's allocator too, and would still be counted in the
    // check for 0 below.
    format->destroyElement(outside);

    format->constructElement(outside);
    format->copyElement(&column[0], outside);
    EXPECT_TRUE(column[0].empty());
    format->destroyElements(&column[0], 4);
    EXPECT_EQ(column.numAllocated(), 0) << "every block went back";
    // The column gives up its rows when it is destroyed, so they have to be living vectors again
    // by then.
    format->constructElements(&column[0], 4);
}

TEST(ContainerFormats, CopyVectorsByTheSizeOfTheirElements) {
    // The fills go up to 108, which still fits a signed element of 8 bits.
    copiesEveryElementByItsOwnSize<std::int8_t>("Int:8bit");
    copiesEveryElementByItsOwnSize<std::uint16_t>("UInt:16bit");
    copiesEveryElementByItsOwnSize<double>("Real:64bit");
    copiesEveryElementByItsOwnSize<vyr::Vec3T<double>>("Vec3:64bit");
}

TEST(ContainerFormats, KeepACopiedVectorInItsOwnColumn) {
    VectorColumn<double> from("Real:64bit", 1);
    VectorColumn<double> to("Real:64bit", 1);
    // Remembered before the copy, to show that a target which already has an allocator keeps it.
    const ArrayAllocator* own = to[0].allocator().getAllocator();
    from.fill(0, 6, 1);
    from.format()->copyElement(&to[0], &from[0]);
    EXPECT_EQ(to.contents(0), from.contents(0));
    EXPECT_EQ(to[0].allocator().getAllocator(), own);
    // Six elements count as 8 here, in the copied vector as in the one filled by appending.
    EXPECT_EQ(to.numAllocated(), 8);
    EXPECT_EQ(from.numAllocated(), 8);

    // Elements of another format are converted, and those that cannot be are refused.
    VectorColumn<float> narrow("Real:32bit", 1);
    from.format()->copyElement(&narrow[0], &from[0]);
    EXPECT_EQ(narrow.contents(0), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    VectorColumn<bool> other("Bool:8bit", 1);
    other.fill(0, 2, 1);
    // With throwing off, the refusal goes to the log and the test can go on to look at the target,
    // which keeps its two elements.
    const vyr::test::ErrorsDoNotThrow errorsDoNotThrow;
    vyr::test::LogCapture log;
    from.format()->copyElement(&other[0], &from[0]);
    EXPECT_THAT(log.take(), testing::HasSubstr("Can not copy a vector of Real:64bit into one of Bool:8bit"));
    EXPECT_EQ(other[0].size(), 2);
}

TEST(ContainerFormats, KeepEveryCopyWhenCopyingMakesTheElementsGrow) {
    for (const bool inBuffer : {false, true}) {
        SCOPED_TRACE(inBuffer ? "the elements of a Buffer" : "a CPU buffer of its own");
        // Six vectors of four fill 24 of the 32 elements, so the third copy doubles the elements, after two vectors
        // were copied outside the rows, where the allocator does not look.
        VectorColumn<double> rows("Real:64bit", 6, 32, inBuffer);
        for (std::size_t i = 0; i < 6; ++i)
            rows.fill(i, 4, static_cast<int>(10 * i));
        {
            // The copies have a scope of their own, so that they are gone before the last count.
            std::vector<VectorOf<double>> copies(6);
            rows.format()->copyElements(copies.data(), &rows[0], copies.size());
            // 24 elements of the rows and 8 of the first two copies fill the 32; the third copy
            // needs 4 more, which doubles the buffer to 64.
            EXPECT_EQ(rows.numElements(), 64);
            for (std::size_t i = 0; i < 6; ++i) {
                const double first = 10.0 * static_cast<double>(i);
                EXPECT_THAT(copies[i], testing::ElementsAre(first, first + 1, first + 2, first + 3)) << i;
                EXPECT_THAT(rows.contents(i), testing::ElementsAre(first, first + 1, first + 2, first + 3)) << i;
            }
            // Six rows and six copies, each with a block of 4.
            EXPECT_EQ(rows.numAllocated(), 48);
        }
        rows.expectBlocksApart();
        EXPECT_EQ(rows.numAllocated(), 24) << "the copies gave their blocks back";
    }
}

} // namespace
} // namespace vyrData
