#pragma once

#include <algorithm>
#include <cstddef>

namespace vyr {

/// What the arrays and the hash tables have in common, whatever their elements: a buffer and two counts.
///
/// It is also how an allocator sees the container it serves. The derived container owns the buffer. No container
/// locks, and none may be used by the constructor or destructor of one of its own elements: take such an element out
/// before you erase it.
class Container {
public:
    /// What clear() does with the buffer.
    enum ClearPolicy {
        RELEASE_BUFFER = 0,  ///< Frees it.
        ADAPTIVE_SHRINK = 1, ///< Keeps it, unless recent clears have found it less than a quarter full.
        KEEP_BUFFER = 2,     ///< Keeps it.
    };

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] std::size_t capacity() const { return m_capacity; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] const void* ptr() const { return m_buffer; }

    /// Makes the container describe a full outside buffer. The old one is not released, and the new one goes to the
    /// container's allocator unless it is taken away again first.
    void setExplicitBuffer(void* buffer, std::size_t numElements) {
        m_buffer = buffer;
        m_size = numElements;
        m_capacity = numElements;
    }

    /// Makes the container describe storage that an allocator with state manages for it, such as the rows of a buffer.
    /// Nothing is constructed, destroyed or released.
    void shareBuffer(void* buffer, std::size_t size, std::size_t capacity) {
        m_buffer = buffer;
        m_size = size;
        m_capacity = capacity;
    }

protected:
    constexpr Container() = default;
    Container(const Container&) = default;
    Container& operator=(const Container&) = default;
    ~Container() { setExplicitBuffer(nullptr, 0); }

    /// ADAPTIVE_SHRINK gives up a buffer whose average use has fallen below this share.
    static constexpr double SHRINK_THRESHOLD = 0.25;

    /// Folds the present size into the average that ADAPTIVE_SHRINK goes by. It rises at once and sinks slowly.
    [[nodiscard]] float nextClearAverage(float average) const {
        constexpr float DECAY = 0.8f;
        const float peak = std::max(average, static_cast<float>(m_size));
        return static_cast<float>(DECAY * peak + (1.0 - DECAY) * static_cast<double>(m_size));
    }

    /// Asks the allocator for room for `count` objects. A count too large to express in bytes asks for the most there
    /// is, and so fails like any other impossible request.
    template <typename T, typename Allocator>
    [[nodiscard]] static T* allocateSlots(Allocator& allocator, std::size_t count) {
        constexpr std::size_t MIN_ALIGNMENT = 16;
        constexpr std::size_t MAX_BYTES = ~std::size_t(0);
        if (count == 0)
            return nullptr;
        const std::size_t bytes = count > MAX_BYTES / sizeof(T) ? MAX_BYTES : count * sizeof(T);
        return static_cast<T*>(allocator.allocateBytes(bytes, std::max(MIN_ALIGNMENT, alignof(T))));
    }

    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    void* m_buffer = nullptr;
};

} // namespace vyr
