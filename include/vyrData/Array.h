#pragma once

#include <vyr/Export.h>
#include <vyr/IndexRange.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace vyrData {

class CpuBuffer;

/// A view of a range of rows of a CpuBuffer, through which kernels and attributes address the rows with a plain
/// pointer.
///
/// The view does not keep its buffer alive. When the buffer's memory moves, sync() points the view at it again; the
/// array parameters bound to the buffer do so by themselves.
class VYR_EXPORT AbstractArray {
public:
    using Range = vyr::IndexRangeT<unsigned int>;

    static constexpr unsigned int INVALID_INDEX = std::numeric_limits<unsigned int>::max();

    /// Not valid, and empty.
    AbstractArray() = default;

    /// All rows of the buffer's present size.
    explicit AbstractArray(CpuBuffer* buffer) { setBuffer(buffer); }
    AbstractArray(CpuBuffer* buffer, Range range) { setBuffer(buffer, range); }

    /// The range is relative to the parent's.
    AbstractArray(const AbstractArray& parent, Range range);

    AbstractArray(const AbstractArray&) = default;
    AbstractArray& operator=(const AbstractArray&) = default;

    void setBuffer(CpuBuffer* buffer);
    void setBuffer(CpuBuffer* buffer, Range range);
    void setRange(Range range);
    void setRange(std::size_t begin, std::size_t end);

    /// Points the view at its first row again, after the buffer's memory moved.
    void sync();

    /// The address of the first row of the range.
    [[nodiscard]] void* ptr() const { return m_data; }
    [[nodiscard]] CpuBuffer* buffer() const { return m_buffer; }
    [[nodiscard]] const Range& range() const { return m_range; }
    [[nodiscard]] std::size_t size() const { return m_range.size(); }
    [[nodiscard]] bool empty() const { return m_range.empty(); }
    [[nodiscard]] bool isValid() const { return m_buffer != nullptr; }

protected:
    void* m_data = nullptr;
    CpuBuffer* m_buffer = nullptr;
    Range m_range{INVALID_INDEX, INVALID_INDEX};
};

/// An AbstractArray of Ts, with the same layout.
///
///     const Array<float> mass(massBuffer);
///     for (float& m : mass)
///         m *= 2.0f;
template <typename T>
class Array : public AbstractArray {
public:
    using AbstractArray::AbstractArray;

    Array() = default;
    explicit Array(const AbstractArray& array) : AbstractArray(array) {}

    [[nodiscard]] T* ptr() const { return static_cast<T*>(m_data); }
    [[nodiscard]] T& operator[](std::size_t index) const { return ptr()[index]; }
    [[nodiscard]] T* begin() const { return ptr(); }
    [[nodiscard]] T* end() const { return ptr() + size(); }
};

} // namespace vyrData
