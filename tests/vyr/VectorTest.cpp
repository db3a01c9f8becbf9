/*
 * Tests the library's array for its contents, its capacity and its use from several threads. A
 * table fixes how each operation changes the capacity, and a long run of random operations
 * compares the contents with a std::vector after each step. Smaller tests cover released elements,
 * slots claimed in parallel, broken contracts that end the process, and index ranges.
 */
#include <vyr/IndexRange.h>
#include <vyr/Vector.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vyr {
namespace {

using testing::ElementsAre;

// Fills the array with 0, 1, 2 and so on. The capacity comes out exactly as asked only if size
// does not exceed it, since a push beyond it would grow the buffer.
Vector<int> shaped(std::size_t size, std::size_t capacity) {
    Vector<int> array;
    array.reserve(capacity);
    for (std::size_t i = 0; i < size; ++i)
        array.push_back(static_cast<int>(i));
    return array;
}

TEST(Vector, FollowsItsCapacityRules) {
    using Array = Vector<int>;
    const Array three(3), five(5), twenty(20);
    // A push into a full array doubles the capacity, with at least 4 to begin with. A range or an
    // increment that does not fit gets twice the new size: 2 + 3 = 5 gives 10. Resizing up is
    // exact. A new size below a quarter of the capacity shrinks the buffer to that size: of 16, 4
    // keeps it and 3 does not. Assignment follows the same rule.
    const struct {
        const char* what;
        std::size_t size, capacity;
        std::function<void(Array&)> change;
        std::size_t newSize, newCapacity;
    } cases[] = {
        {"first push", 0, 0, [](Array& a) { a.push_back(1); }, 1, 4},
        {"push when small", 1, 1, [](Array& a) { a.push_back(1); }, 2, 4},
        {"push when full", 5, 5, [](Array& a) { a.push_back(1); }, 6, 10},
        {"insert when full", 8, 8, [](Array& a) { a.insert(0, 1); }, 9, 16},
        {"insert a range", 2, 4, [&](Array& a) { a.insert(a.end(), three.begin(), three.end()); }, 5, 10},
        {"increment", 2, 4, [](Array& a) { a.increment(3); }, 5, 10},
        {"increment that fits", 2, 4, [](Array& a) { a.increment(2); }, 4, 4},
        {"reserve", 0, 5, [](Array& a) { a.reserve(9); }, 0, 9},
        {"reserve less", 0, 5, [](Array& a) { a.reserve(2); }, 0, 5},
        {"reserveAtLeast from nothing", 0, 0, [](Array& a) { a.reserveAtLeast(9); }, 0, 16},
        {"reserveAtLeast", 0, 5, [](Array& a) { a.reserveAtLeast(9); }, 0, 10},
        {"resize up", 2, 4, [](Array& a) { a.resize(7); }, 7, 7},
        {"resize to a quarter", 10, 16, [](Array& a) { a.resize(4); }, 4, 16},
        {"resize below a quarter", 10, 16, [](Array& a) { a.resize(3, 1); }, 3, 3},
        {"resize to the same size", 2, 16, [](Array& a) { a.resize(2); }, 2, 2},
        {"resize for overwrite, up", 2, 4, [](Array& a) { a.resizeForOverwrite(7); }, 7, 7},
        {"resize for overwrite, below a quarter", 10, 16, [](Array& a) { a.resizeForOverwrite(3); }, 3, 3},
        {"assign few", 10, 16, [&](Array& a) { a = three; }, 3, 3},
        {"assign some", 10, 16, [&](Array& a) { a = five; }, 5, 16},
        {"assign many", 10, 16, [&](Array& a) { a = twenty; }, 20, 20},
        {"clear and keep", 10, 100, [](Array& a) { a.clear(Array::KEEP_BUFFER); }, 0, 100},
        {"clear and release", 10, 100, [](Array& a) { a.clear(Array::RELEASE_BUFFER); }, 0, 0},
        {"clear when empty", 0, 100, [](Array& a) { a.clear(Array::RELEASE_BUFFER); }, 0, 100},
        {"clear when sparse", 10, 100, [](Array& a) { a.clear(Array::ADAPTIVE_SHRINK); }, 0, 10},
        {"clear when well used", 25, 100, [](Array& a) { a.clear(Array::ADAPTIVE_SHRINK); }, 0, 100},
    };
    for (const auto& c : cases) {
        // A new array for each row keeps the cases independent of each other.
        Array array = shaped(c.size, c.capacity);
        c.change(array);
        EXPECT_EQ(array.size(), c.newSize) << c.what;
        EXPECT_EQ(array.capacity(), c.newCapacity) << c.what;
    }
    Array kept{1, 2};
    kept.resizeForOverwrite(100);
    EXPECT_EQ(kept[0] * 10 + kept[1], 12) << "growing keeps what was there";
    // A count gives an exact capacity, while a range leaves room for twice its length, as
    // inserting a range does.
    EXPECT_EQ(Array(7, 1).capacity(), 7u);
    EXPECT_EQ(Array(five.begin(), five.end()).capacity(), 10u);
}

TEST(Vector, GivesUpABurstsCapacitySlowly) {
    Vector<int> array = shaped(100, 100);
    std::vector<std::size_t> capacities;
    // Only the first clear sees 100 elements, the later ones see one. At frame 6 the average is
    // still 26.95, above a quarter of 100. At frame 7 it is 21.76, and the capacity drops to 21. A
    // quarter of 21 is then far below the average, so frame 8 changes nothing.
    for (int frame = 0; frame < 9; ++frame) {
        array.clear(Container::ADAPTIVE_SHRINK);
        capacities.push_back(array.capacity());
        array.push_back(0);
    }
    // The average is 1 + 99 * 0.8^frame, which first falls below 25 at 21.76.
    EXPECT_THAT(capacities, ElementsAre(100, 100, 100, 100, 100, 100, 100, 21, 21));
}

// Applies the same random operations to an array and to a std::vector that serves as the model.
// The seed is fixed, so a failure comes back at the same step.
template <typename Array, typename MakeValue>
void compareWithStdVector(MakeValue makeValue) {
    std::mt19937 random(1);
    Array array;
    std::vector<typename Array::value_type> model;
    for (int step = 0; step < 20000; ++step) {
        // Gives 0 <= gap <= gapEnd <= size. Both may equal the size, which is valid for inserting
        // and for ranges but not for access, hence hasElement.
        const std::size_t gap = random() % (model.size() + 1);
        const std::size_t gapEnd = gap + random() % (model.size() - gap + 1);
        const bool hasElement = gap < model.size();
        // Half the values are the array's own elements.
        const auto fresh = makeValue(step);
        // Both branches are lvalues, so value refers to the element itself and not to a copy. The
        // array must cope with an argument that its own growth or shifting moves.
        const auto& value = hasElement && random() % 2 ? array[gap] : fresh;
        // Taken before the operation, because value may change or dangle once the array has moved
        // its elements.
        const auto copy = value;

        switch (random() % 12) {
        case 0:
        case 1:
            array.push_back(value);
            model.push_back(copy);
            break;
        case 2:
            array.insert(array.begin() + gapEnd, value);
            model.insert(model.begin() + gapEnd, copy);
            break;
        case 3: {
            // std::vector does not allow inserting a range of itself, so the model needs this
            // copy. The array takes its own range directly, and since gap / 2 <= gap the insertion
            // shifts the source as well.
            const std::vector range(model.begin() + gap, model.begin() + gapEnd);
            array.insert(array.begin() + gap / 2, array.begin() + gap, array.begin() + gapEnd);
            model.insert(model.begin() + gap / 2, range.begin(), range.end());
            break;
        }
        case 4:
            array.erase(gap, gapEnd);
            model.erase(model.begin() + gap, model.begin() + gapEnd);
            break;
        case 5:
            if (hasElement) {
                array.erase(array.begin() + gap);
                model.erase(model.begin() + gap);
            }
            break;
        case 6:
            if (hasElement) {
                // Fills the gap with the last element and does not keep the order, which the model
                // repeats by hand.
                array.eraseFast(gap);
                model[gap] = model.back();
                model.pop_back();
            }
            break;
        case 7:
            // The new size lies between 0 and one and a half times the old one, so this both
            // shrinks and grows.
            array.resize(gapEnd + gap / 2, value);
            model.resize(gapEnd + gap / 2, copy);
            break;
        case 8:
            array.increment(3);
            // The model adds zeros or empty strings, so increment must initialise its new elements
            // too.
            model.resize(model.size() + 3);
            break;
        case 9: {
            // The length differs from that of the array in most rounds, so the assignment has to
            // grow or shrink. Then the array is assigned to itself, which must change nothing. The
            // swap exchanges equal contents, so the model stays as it is.
            Array other(gap, copy);
            other = array;
            array = std::as_const(array);
            ASSERT_EQ(other, array);
            array.swap(other);
            break;
        }
        case 10:
            array = Array(array.begin(), array.end());
            break;
        default:
            // Clears in about one step of 96, which gives the arrays time to grow in between.
            if (random() % 8 == 0) {
                array.clear(static_cast<Container::ClearPolicy>(random() % 3));
                model.clear();
            }
        }
        ASSERT_TRUE(std::equal(array.begin(), array.end(), model.begin(), model.end())) << "step " << step;
    }
}

TEST(Vector, AgreesWithStdVector) {
    compareWithStdVector<VectorPOD<int>>([](int step) { return step; });
    // The lengths run from 1 to 40, so strings stored inside the object and strings on the heap
    // both occur.
    compareWithStdVector<Vector<std::string>>([](int step) { return std::string(step % 40, 'x') + "y"; });
}

TEST(Vector, ReleasesEveryElementItDrops) {
    const auto token = std::make_shared<int>();
    Vector<std::shared_ptr<int>> array(10, token);
    array.erase(0);
    array.eraseFast(0);
    array.pop_back();
    // One for token itself and seven for the elements left. A slot that was dropped but not
    // destroyed would keep the count higher.
    EXPECT_EQ(token.use_count(), 1 + 7);

    const Vector<std::shared_ptr<int>> nulls(3);
    // Three elements replace seven, so the surplus has to be destroyed as well as the first three
    // overwritten.
    array = nulls;
    EXPECT_EQ(token.use_count(), 1);
}

TEST(Vector, ThreadsClaimDisjointSlots) {
    constexpr int NUM_THREADS = 8;
    // Must be a multiple of 3, because each claim takes three slots and the reserved room is
    // filled to the last one.
    constexpr int NUM_SLOTS = 3000;
    VectorPOD<int> array;
    // The room is made beforehand because growth would move the buffer while other threads write
    // to it.
    array.reserve(NUM_THREADS * NUM_SLOTS);
    {
        // The inner block joins the threads at its end, before the counting starts.
        std::vector<std::jthread> threads;
        for (int id = 1; id <= NUM_THREADS; ++id) {
            threads.emplace_back([&array, id] {
                for (int i = 0; i < NUM_SLOTS; i += 3)
                    std::fill_n(&array[array.atomicIncrement(3, true)], 3, id);
            });
        }
    }
    // Two claims that overlapped would overwrite each other and leave some thread with fewer than
    // 3000 slots.
    for (int id = 1; id <= NUM_THREADS; ++id)
        EXPECT_EQ(std::count(array.begin(), array.end(), id), NUM_SLOTS);
}

TEST(Vector, BrokenContractsEndTheProcess) {
    Vector<int> array(2);
    EXPECT_DEATH((void)array.at(2), "`index < m_size', Array index 2 is out of bounds, current size is 2");
    EXPECT_DEATH(Vector<int>(array.end(), array.begin()), "`first <= last'");
    // The count is below InvalidIndex, but times the four bytes of an int it goes past it. The
    // size in bytes has to be checked, not just the count.
    EXPECT_DEATH(array.reserve(InvalidIndex / 4 + 2), "could not allocate");
    EXPECT_DEATH(array.reserveAtLeast(InvalidIndex), "could not allocate");
}

TEST(IndexRange, IsHalfOpen) {
    EXPECT_TRUE(IndexRange().empty());
    EXPECT_EQ(IndexRange().begin(), InvalidIndex);
    EXPECT_TRUE(IndexRange(2, 5).contains(2));
    EXPECT_FALSE(IndexRange(2, 5).contains(5));
    // Adding shifts both ends: 2 to 5 becomes 6 to 9, and taking 1 off gives 5 to 8.
    EXPECT_EQ((IndexRange(2, 5) += 4) - 1, IndexRange(5, 8));

    EXPECT_TRUE(IndexRange(0, 10).hasOverlap({9, 12}));
    EXPECT_TRUE(IndexRange(3, 4).hasOverlap({0, 10}));
    // An empty range at the end of another counts as overlapping, whereas two filled ranges that
    // merely touch, as below, do not.
    EXPECT_TRUE(IndexRange(10, 10).hasOverlap({0, 10}));
    EXPECT_FALSE(IndexRange(5, 10).hasOverlap({10, 12}));
}

} // namespace
} // namespace vyr
