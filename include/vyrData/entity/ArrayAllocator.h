#pragma once

#include <vyr/Callback.h>
#include <vyr/Mutex.h>
#include <vyr/Referenced.h>
#include <vyr/Vector.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyrData {

class CpuBuffer;
class DeviceBuffer;

/// Hands out blocks of one CpuBuffer, the "elements" of a vector attribute, to the vectors that live in the rows of
/// another, the "array buffer".
///
/// A block holds a power of two elements, at least 4 and at least 16 bytes, and starts at a multiple of its own size.
/// A larger free block is halved until one of the size asked for is left; a returned block joins its buddy again once
/// both are free. When nothing fits, the element buffer doubles as often as it takes, and every vector in the rows of
/// the array buffer is pointed at the new memory. A vector elsewhere that holds a block would be left pointing at the
/// old memory, so such vectors live in those rows. The element format must be plain, since a free block holds the
/// links of its list.
///
/// Neither buffer is owned; an entity storage keeps both and the allocator. allocate and deallocate lock.
class VYR_EXPORT ArrayAllocator : public vyr::Referenced {
public:
    static constexpr std::size_t MAX_NUM_TIERS = 32;

    /// What the vectors of a vector attribute carry, as in `vyrData::Vector<float, ArrayAllocator::Proxy>`.
    ///
    /// Assigning one to a proxy that has no allocator yet hands on the allocator; one that has an allocator keeps it,
    /// so a vector's blocks always go back where they came from, and a copied vector stays with its own rows.
    class Proxy {
    public:
        Proxy() = default;
        explicit Proxy(ArrayAllocator* allocator) : m_allocator(allocator) {}
        Proxy(const Proxy&) = default;
        Proxy& operator=(const Proxy& other) {
            if (!m_allocator)
                m_allocator = other.m_allocator;
            return *this;
        }

        [[nodiscard]] ArrayAllocator* getAllocator() const { return m_allocator; }

        /// Ends the process without an allocator.
        [[nodiscard]] void* allocateBytes(std::size_t bytes, std::size_t alignment = 0);
        void deallocateBytes(void* block, std::size_t bytes = 0);

        void setContainer(vyr::Container* /*container*/) {}
        void swap(Proxy& /*other*/) {}

    private:
        ArrayAllocator* m_allocator = nullptr;
    };

    ArrayAllocator(CpuBuffer* arrayBuffer, CpuBuffer* elementBuffer);
    ArrayAllocator(const ArrayAllocator&) = delete;
    ArrayAllocator& operator=(const ArrayAllocator&) = delete;

    /// A block for at least that many bytes. A request for more than 2^31 elements ends the process.
    [[nodiscard]] void* allocate(std::size_t bytes);

    /// Takes back a block with the byte count it was asked for with. A null block is ignored.
    void deallocate(void* block, std::size_t bytes);

    [[nodiscard]] CpuBuffer* getArrayBuffer() const { return m_arrayBuffer; }
    [[nodiscard]] CpuBuffer* getElementBuffer() const { return m_elementBuffer; }

    /// The elements of the blocks handed out, which are more than were asked for.
    [[nodiscard]] std::size_t getNumAllocatedElements() const { return m_allocatedElements; }

    /// Writes the indexes of the free blocks of a tier (of 2^tier elements) to the standard output, the next to be
    /// handed out first.
    void printFreeList(std::size_t tier);

protected:
    ~ArrayAllocator() override;

private:
    /// The links that a free block keeps in its first bytes. A list is circular, through its head.
    struct Node {
        Node* next;
        Node* prev;
    };

    [[nodiscard]] std::size_t tierOf(std::size_t bytes) const;
    [[nodiscard]] char* base() const;
    [[nodiscard]] std::size_t blockIndex(const void* block, std::size_t tier) const;
    [[nodiscard]] char* blockAt(std::size_t index, std::size_t tier) const;

    /// Counts how many of a block and its buddy are handed out or split. The top block has one of its own.
    [[nodiscard]] std::uint8_t& pairCounter(const void* block, std::size_t tier);

    void push(void* block, std::size_t tier);
    [[nodiscard]] void* popLast(std::size_t tier);
    static void unlink(void* block);
    [[nodiscard]] bool hasFree(std::size_t tier) const;

    /// The tier count when there is none.
    [[nodiscard]] std::size_t firstFreeTierFrom(std::size_t tier) const;

    /// Doubles the element buffer, or gives it its first block.
    void growBaseBuffer();
    void initNodeCounters(std::size_t oldNumTiers);
    void resizeElementBuffer(std::size_t count);

    /// Follows the element buffer to new memory, whoever moved it.
    void rebase();
    void rebaseFreeLists(std::ptrdiff_t offset);
    void rebaseVectors(std::ptrdiff_t offset);
    [[nodiscard]] bool isHead(const Node* node) const;

    std::size_t m_allocatedElements = 0;
    CpuBuffer* m_arrayBuffer;
    CpuBuffer* m_elementBuffer;
    vyr::Mutex m_mutex{vyr::LockType::SPIN};
    std::array<Node, MAX_NUM_TIERS> m_freeLists;

    /// All tiers' pair counters, each tier's from its offset on.
    std::vector<std::uint8_t> m_pairCounters;
    std::array<std::size_t, MAX_NUM_TIERS> m_counterOffsets{};

    const std::size_t m_elementSize;
    const std::size_t m_minTier; ///< Of the smallest block handed out.

    /// The first 2^(m_numTiers - 1) elements are divided into blocks; none are before the first growth when the
    /// buffer is too small for one.
    std::size_t m_numTiers = 0;

    /// Where the elements were when the allocator last looked.
    char* m_previousBase = nullptr;

    const vyr::Callback1<DeviceBuffer*> m_reallocationCallback = [this](DeviceBuffer*) { rebase(); };
};

} // namespace vyrData
