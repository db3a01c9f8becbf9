/*
 * Hands out blocks for the elements of vectors from one element buffer, as a buddy allocator: a
 * block of tier t holds 2^t elements, larger blocks are split in halves, and free halves are
 * merged again. A free block carries its own list node. One counter for each pair of neighbouring
 * blocks tells how many of the two are in use or split. When the buffer grows it may move, and
 * then the free lists and the vectors in the array buffer are shifted to the new base.
 */
#include <vyrData/entity/ArrayAllocator.h>

#include <vyr/Fatal.h>
#include <vyrData/Buffer.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/format/AbstractFormat.h>

#include <bit>
#include <iostream>
#include <mutex>
#include <stdexcept>

namespace vyrData {

namespace {

constexpr std::size_t SMALLEST_TIER = 2;

/// A free block holds a Node, aligned like one.
std::size_t smallestTierFor(std::size_t elementSize) {
    VYR_ASSERT(elementSize > 0, "The elements of a vector need a size");
    std::size_t tier = SMALLEST_TIER;
    // With 8-byte pointers, elements of 4 bytes stay at tier 2 (16 bytes). Elements of 5 bytes go
    // to tier 3, as 20 bytes is no multiple of 8 but 40 is.
    while ((elementSize << tier) < 16 || (elementSize << tier) % alignof(void*) != 0)
        ++tier;
    return tier;
}

// Called while the members are initialized, so an unsuitable format throws before the callback is
// added to the element buffer.
const AbstractFormat* plainFormatOf(const CpuBuffer* elementBuffer) {
    const AbstractFormat* format = elementBuffer->getFormat();
    if (!format->isPlain())
        throw std::invalid_argument("The elements of a vector must be plain data, and " + format->fullName() +
                                    " is not");
    return format;
}

std::size_t elements(std::size_t tier) {
    return std::size_t(1) << tier;
}

} // namespace

void* ArrayAllocator::Proxy::allocateBytes(std::size_t bytes, std::size_t /*alignment*/) {
    VYR_ASSERT(m_allocator, "A vector without an array allocator can not hold elements");
    return m_allocator->allocate(bytes);
}

void ArrayAllocator::Proxy::deallocateBytes(void* block, std::size_t bytes) {
    if (block)
        m_allocator->deallocate(block, bytes);
}

ArrayAllocator::ArrayAllocator(CpuBuffer* arrayBuffer, CpuBuffer* elementBuffer)
    : m_arrayBuffer(arrayBuffer), m_elementBuffer(elementBuffer),
      m_elementSize(plainFormatOf(elementBuffer)->getSize()), m_minTier(smallestTierFor(m_elementSize)) {
    // An empty list is a head that points at itself both ways, so push and unlink need no case for
    // the ends.
    for (Node& head : m_freeLists)
        head = {&head, &head};
    m_elementBuffer->getReallocationEvent().addCallback(&m_reallocationCallback);
    m_previousBase = base();

    // The blocks are the allocator's, whatever count the element buffer is given from outside: none is filled anew,
    // and all go along when it grows.
    m_elementBuffer->setInitElements(false);
    m_elementBuffer->m_keepAllRows = true;

    // A buffer that already has rows becomes one free block, the largest power of two that fits:
    // 20 rows give 5 tiers and a top block of 16. A buffer too small for the smallest block leaves
    // no tiers, and the first allocation grows it.
    const std::size_t size = m_elementBuffer->size();
    if (size < elements(m_minTier))
        return;
    m_numTiers = std::bit_width(size);
    initNodeCounters(0);
    push(base(), m_numTiers - 1);
}

ArrayAllocator::~ArrayAllocator() {
    m_elementBuffer->getReallocationEvent().removeCallback(&m_reallocationCallback);
}

// Rounds up to whole elements, then to a power of two: 20 bytes of 4-byte elements are 5 elements,
// hence tier 3. Zero bytes still take a smallest block.
std::size_t ArrayAllocator::tierOf(std::size_t bytes) const {
    const std::size_t count = bytes / m_elementSize + (bytes % m_elementSize != 0);
    std::size_t tier = m_minTier;
    while (tier < MAX_NUM_TIERS && elements(tier) < count)
        ++tier;
    if (tier >= MAX_NUM_TIERS)
        VYR_ABORT("A vector can not hold %llu bytes", static_cast<unsigned long long>(bytes));
    return tier;
}

char* ArrayAllocator::base() const {
    return static_cast<char*>(m_elementBuffer->ptr());
}

std::size_t ArrayAllocator::blockIndex(const void* block, std::size_t tier) const {
    return static_cast<std::size_t>(static_cast<const char*>(block) - base()) / (m_elementSize << tier);
}

char* ArrayAllocator::blockAt(std::size_t index, std::size_t tier) const {
    return base() + index * (m_elementSize << tier);
}

// Blocks 6 and 7 of a tier share counter 3. The reference is into m_pairCounters, which
// initNodeCounters replaces, so it must not be kept across growth.
std::uint8_t& ArrayAllocator::pairCounter(const void* block, std::size_t tier) {
    return m_pairCounters[m_counterOffsets[tier] + blockIndex(block, tier) / 2];
}

// Takes the smallest free block that is large enough and splits it down. With 16 free elements and
// a request for 4, it frees elements 0 to 7, then 8 to 11, and returns the block at element 12.
void* ArrayAllocator::allocate(std::size_t bytes) {
    const std::lock_guard guard(m_mutex);
    const std::size_t tier = tierOf(bytes);
    m_allocatedElements += elements(tier);

    std::size_t found = 0;
    // Growth doubles the buffer, so a large request may need several rounds before a block fits.
    while ((found = firstFreeTierFrom(tier)) == m_numTiers)
        growBaseBuffer();

    char* block = static_cast<char*>(popLast(found));
    ++pairCounter(block, found);
    // The lower half goes to the free list and the upper half is split on or returned. Its counter
    // goes up on each tier, since a split block counts as used.
    while (found > tier) {
        --found;
        push(block, found);
        block += m_elementSize << found;
        ++pairCounter(block, found);
    }
    return block;
}

// The tier is worked out from bytes again, so the caller must pass a size that rounds to the same
// tier as the one it allocated with.
void ArrayAllocator::deallocate(void* block, std::size_t bytes) {
    if (!block)
        return;
    const std::lock_guard guard(m_mutex);
    std::size_t tier = tierOf(bytes);
    m_allocatedElements -= elements(tier);
    push(block, tier);

    // The top block counts only itself, so that it is known to be free when the buffer next grows.
    for (; tier < m_numTiers; ++tier) {
        // A counter that was 2 means that the neighbour is still used, so merging stops. If it was
        // 1, both halves are now free and join into a block of the next tier, whose own counter is
        // lowered in the next round.
        if (pairCounter(block, tier)-- != 1 || tier + 1 == m_numTiers)
            return;
        // Clearing the lowest bit gives the first block of the pair: 5 becomes 4, and 4 stays.
        const std::size_t first = blockIndex(block, tier) & ~std::size_t(1);
        unlink(blockAt(first, tier));
        unlink(blockAt(first + 1, tier));
        block = blockAt(first, tier);
        push(block, tier + 1);
    }
}

// Writes the node into the block itself, overwriting its first bytes, so the block must no longer
// be in use. It goes to the end of the list, where popLast takes it first.
void ArrayAllocator::push(void* block, std::size_t tier) {
    Node* head = &m_freeLists[tier];
    auto* node = static_cast<Node*>(block);
    *node = {head, head->prev};
    head->prev->next = node;
    head->prev = node;
}

void* ArrayAllocator::popLast(std::size_t tier) {
    Node* last = m_freeLists[tier].prev;
    unlink(last);
    return last;
}

void ArrayAllocator::unlink(void* block) {
    const auto* node = static_cast<Node*>(block);
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

bool ArrayAllocator::hasFree(std::size_t tier) const {
    return m_freeLists[tier].next != &m_freeLists[tier];
}

// Returns m_numTiers when nothing fits, also for a tier beyond the present top, which is what
// makes allocate grow the buffer.
std::size_t ArrayAllocator::firstFreeTierFrom(std::size_t tier) const {
    while (tier < m_numTiers && !hasFree(tier))
        ++tier;
    return std::min(tier, m_numTiers);
}

// Adds one tier on top, which doubles the elements; the old top block becomes the first half of
// the new one. The first growth instead makes a single free block of the smallest tier.
void ArrayAllocator::growBaseBuffer() {
    if (m_numTiers == 0) {
        resizeElementBuffer(elements(m_minTier));
        m_numTiers = m_minTier + 1;
        initNodeCounters(0);
        push(base(), m_minTier);
        return;
    }
    if (m_numTiers == MAX_NUM_TIERS)
        VYR_ABORT("The elements of vectors can not grow beyond 2^%zu", MAX_NUM_TIERS - 1);
    const std::size_t oldTop = m_numTiers - 1;
    // The resize must come before m_numTiers goes up, because rebaseVectors takes the old extent
    // of the buffer from it.
    resizeElementBuffer(elements(m_numTiers));
    ++m_numTiers;
    initNodeCounters(oldTop + 1);

    // A request larger than the whole buffer can find the old top block free; then the new one is free as well.
    if (pairCounter(base(), oldTop) == 0) {
        unlink(base());
        push(base(), oldTop + 1);
        return;
    }
    // The old top block is in use or split, so only the new second half is free, and the new top
    // block counts as split.
    push(blockAt(1, oldTop), oldTop);
    ++pairCounter(base(), oldTop + 1);
}

void ArrayAllocator::resizeElementBuffer(std::size_t count) {
    if (Buffer* owner = m_elementBuffer->getAbstractBuffer()) {
        owner->resize(count, true);
        m_elementBuffer->update();
    } else {
        m_elementBuffer->resize(count, true);
    }
    // When the reallocation has already been dealt with, the base equals m_previousBase and this
    // does nothing.
    rebase();
}

// Lays the counters out anew, tier after tier, and copies those of the first oldNumTiers tiers.
// With smallest tier 2 and top tier 4 there are 2, 1 and 1 counters: four blocks make two pairs,
// two blocks make one, and the top block has one to itself. Counters for added pairs start at
// zero.
void ArrayAllocator::initNodeCounters(std::size_t oldNumTiers) {
    std::vector<std::uint8_t> counters;
    std::array<std::size_t, MAX_NUM_TIERS> offsets{};
    const std::size_t top = m_numTiers - 1;
    for (std::size_t tier = m_minTier; tier <= top; ++tier) {
        offsets[tier] = counters.size();
        const std::size_t count = tier == top ? 1 : elements(top - tier - 1);
        counters.resize(counters.size() + count, 0);
        if (tier < oldNumTiers) {
            const std::size_t oldCount = tier + 1 == oldNumTiers ? 1 : elements(oldNumTiers - tier - 2);
            std::copy_n(m_pairCounters.begin() + static_cast<std::ptrdiff_t>(m_counterOffsets[tier]), oldCount,
                        counters.begin() + static_cast<std::ptrdiff_t>(offsets[tier]));
        }
    }
    m_pairCounters = std::move(counters);
    m_counterOffsets = offsets;
}

// Must run after each move of the buffer, before a free list or a vector is used again.
// m_previousBase changes last, as rebaseVectors still needs the old address.
void ArrayAllocator::rebase() {
    char* newBase = base();
    const std::ptrdiff_t offset = newBase - m_previousBase;
    if (offset == 0)
        return;
    rebaseFreeLists(offset);
    rebaseVectors(offset);
    m_previousBase = newBase;
}

bool ArrayAllocator::isHead(const Node* node) const {
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    return address >= reinterpret_cast<std::uintptr_t>(m_freeLists.data()) &&
           address < reinterpret_cast<std::uintptr_t>(m_freeLists.data() + MAX_NUM_TIERS);
}

// The nodes moved along with their blocks, but their links hold old addresses. Links to a head
// stay as they are, since the heads lie in the allocator and not in the buffer.
void ArrayAllocator::rebaseFreeLists(std::ptrdiff_t offset) {
    const auto moved = [&](Node* node) {
        return isHead(node) ? node : reinterpret_cast<Node*>(reinterpret_cast<char*>(node) + offset);
    };
    for (Node& head : m_freeLists) {
        head.next = moved(head.next);
        head.prev = moved(head.prev);
        // Each node's next is corrected before the loop follows it, so the walk stays within the
        // new buffer.
        for (Node* node = head.next; node != &head; node = node->next) {
            node->next = moved(node->next);
            node->prev = moved(node->prev);
        }
    }
}

/// Rows past the size are live vectors too, and a dropped one may still hold its block.
void ArrayAllocator::rebaseVectors(std::ptrdiff_t offset) {
    if (m_numTiers == 0)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(m_previousBase);
    const std::uintptr_t end = first + (m_elementSize << (m_numTiers - 1));
    auto* row = static_cast<char*>(m_arrayBuffer->ptr());
    const std::size_t rowSize = m_arrayBuffer->getFormat()->getSize();
    for (std::size_t i = 0; i < m_arrayBuffer->capacity(); ++i, row += rowSize) {
        vyr::Container* vector = reinterpret_cast<vyr::Vector<int, Proxy>*>(row);
        const auto data = reinterpret_cast<std::uintptr_t>(vector->ptr());
        // Only a vector whose data lay in the old buffer is shifted; an empty one or one with data
        // elsewhere is left alone. With the base going from 1000 to 5000, data at 1032 becomes
        // 5032, while size and capacity stay.
        if (data >= first && data < end)
            vector->shareBuffer(reinterpret_cast<char*>(data + static_cast<std::uintptr_t>(offset)), vector->size(),
                                vector->capacity());
    }
}

void ArrayAllocator::printFreeList(std::size_t tier) {
    const std::lock_guard guard(m_mutex);
    std::cout << "Tier " << tier << " free slots: ";
    const Node* head = &m_freeLists[tier];
    // Walks from the end, so the slots appear in the order in which popLast would hand them out.
    for (const Node* node = head->prev; node != head; node = node->prev)
        std::cout << blockIndex(node, tier) << (node->prev == head ? "" : ", ");
    std::cout << '\n';
}

} // namespace vyrData
