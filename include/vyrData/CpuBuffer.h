#pragma once

#include <vyr/ByteAllocator.h>
#include <vyrData/DeviceBuffer.h>

namespace vyr {
class CpuDevice;
}

namespace vyrData {

/// The copy of a Buffer in this process's memory, aligned to 64 bytes.
///
/// Rows of a format that is not plain are live elements from the first to the last allocated one: growing copies them
/// into the new block and destroys the old ones, and new rows are constructed. Plain rows, and those of a format whose
/// elements may be relocated, are moved as bytes. Growing to more rows than this process could ever hold throws
/// std::length_error, and leaves the rows as they were. Its Buffer holds it, as it
/// holds all its copies; one made alone is counted like any object.
class VYR_EXPORT CpuBuffer : public DeviceBuffer {
public:
    static constexpr std::size_t ALIGNMENT = 64;

    // Without a device it is on the CPU device; without a format it takes the device's or the type's default one;
    // without a default value, the format's.
    explicit CpuBuffer(const AbstractType* type, vyr::CpuDevice* device = nullptr);
    CpuBuffer(const AbstractType* type, const AbstractFormat* format, vyr::CpuDevice* device = nullptr);
    CpuBuffer(const AbstractType* type, const AbstractFormat* format, const vyr::AbstractValue* defaultValue,
              vyr::CpuDevice* device);
    explicit CpuBuffer(const AbstractFormat* format);

    /// Null until the first allocation.
    [[nodiscard]] void* ptr() const { return m_data; }
    [[nodiscard]] void* getElement(std::size_t index) const;

    void read(const void* source, std::size_t count, const AbstractFormat* sourceFormat) override;

    /// Replaces the storage by one of `count` rows (times the Buffer's element array size) for a kernel whose result
    /// overflowed, keeping the rows there were. The old block stays readable until deleteOverflowBuffer() gets it.
    [[nodiscard]] void* kernelOverflowReallocation(std::size_t count, std::size_t unused = 0);
    void deleteOverflowBuffer(void* block);

protected:
    ~CpuBuffer() override;

    /// The initializer: copies the default value into every row of the range.
    static void initializeElements(DeviceBuffer* buffer, const vyr::IndexRangeT<std::size_t>& range);

    void reallocate(std::size_t capacity, bool keep) override;
    void swapImplementation(DeviceBuffer* other) override;

private:
    friend Buffer;
    friend class BufferProxyAllocator;

    /// Rows that leave a block: up to the size, or all of them.
    [[nodiscard]] std::size_t rowsToKeep() const;

    /// Whether this buffer constructs and destroys its rows, which it does for a format that is not plain unless a
    /// container that lives in its storage manages them.
    [[nodiscard]] bool ownsElements() const;

    /// Whether rows leave a block as their bytes: they are plain, the container manages them, or they may be moved.
    [[nodiscard]] bool movesRowsAsBytes() const;

    // Rows below `moved` are taken over from another block, or handed over to one: they are neither constructed nor
    // destroyed here.
    [[nodiscard]] void* allocateRows(std::size_t count, std::size_t moved = 0);
    void releaseRows(void* block, std::size_t count, std::size_t moved = 0);
    [[nodiscard]] void* getElementOf(void* block, std::size_t index) const;

    /// Makes the storage a container's, which constructs and destroys its own elements.
    void detachStorage();

    struct OverflowBlock {
        void* block;
        std::size_t rows;
        std::size_t moved; ///< Rows whose elements now belong to the newer block.
    };

    void* m_data = nullptr;
    vyr::ByteAllocator m_allocator;
    bool m_containerManaged = false;
    vyr::VectorPOD<OverflowBlock> m_overflowBlocks;
};

} // namespace vyrData
