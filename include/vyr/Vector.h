#pragma once

#include <vyr/ByteAllocator.h>
#include <vyr/Container.h>
#include <vyr/Fatal.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace vyr {

namespace detail {

/// Keeps a literal 0 an index where an operation takes either an index or an iterator.
template <typename Pointer, typename T>
concept PointerTo = std::is_same_v<Pointer, T*> || std::is_same_v<Pointer, const T*>;

} // namespace detail

/// The library's growable array.
///
/// It differs from std::vector in that reserve() and resize() allocate exactly what is asked for, and that the buffer
/// shrinks again when an assignment, a resize or a clear leaves it less than a quarter full. Only at() checks its
/// index. A value passed in may be one of the array's own elements.
template <typename T, typename Allocator = ByteAllocator>
class Vector : public Container {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    Vector() { m_allocator.setContainer(this); }
    explicit Vector(const Allocator& allocator) : m_allocator(allocator) { m_allocator.setContainer(this); }
    explicit Vector(std::size_t count) : Vector() { resize(count); }

    Vector(std::size_t count, const T& value, const Allocator& allocator = Allocator()) : Vector(allocator) {
        resize(count, value);
    }

    template <detail::PointerTo<T> Iterator>
    Vector(Iterator first, Iterator last, const Allocator& allocator = Allocator()) : Vector(allocator) {
        VYR_ASSERT(first <= last);
        insert(end(), first, last);
    }

    Vector(std::initializer_list<T> elements) : Vector() {
        reserve(elements.size());
        insert(end(), elements.begin(), elements.end());
    }

    Vector(const Vector& other) : Vector() { *this = other; }

    /// An allocator with state may be tied to its container, so such an array is copied instead of moved.
    Vector(Vector&& other) noexcept requires std::is_empty_v<Allocator> : Vector() { swap(other); }

    ~Vector() {
        truncate(0);
        releaseBuffer();
    }

    Vector& operator=(const Vector& other) {
        if (this == &other)
            return *this;
        m_allocator = other.m_allocator;
        if (other.m_size > m_capacity || isOversizedFor(other.m_size)) {
            truncate(0);
            reallocate(other.m_size);
        }
        const std::size_t numAssigned = std::min(m_size, other.m_size);
        std::copy_n(other.begin(), numAssigned, begin());
        truncate(numAssigned);
        std::uninitialized_copy(other.begin() + numAssigned, other.end(), end());
        m_size = other.m_size;
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept requires std::is_empty_v<Allocator> {
        Vector(std::move(other)).swap(*this);
        return *this;
    }

    [[nodiscard]] T* ptr() { return static_cast<T*>(m_buffer); }
    [[nodiscard]] const T* ptr() const { return static_cast<const T*>(m_buffer); }
    [[nodiscard]] Allocator& allocator() { return m_allocator; }
    [[nodiscard]] const Allocator& allocator() const { return m_allocator; }

    T& operator[](std::size_t index) { return ptr()[index]; }
    const T& operator[](std::size_t index) const { return ptr()[index]; }
    [[nodiscard]] T& at(std::size_t index) { return ptr()[checked(index)]; }
    [[nodiscard]] const T& at(std::size_t index) const { return ptr()[checked(index)]; }
    [[nodiscard]] T& front() { return *ptr(); }
    [[nodiscard]] const T& front() const { return *ptr(); }
    [[nodiscard]] T& back() { return ptr()[m_size - 1]; }
    [[nodiscard]] const T& back() const { return ptr()[m_size - 1]; }

    [[nodiscard]] iterator begin() { return ptr(); }
    [[nodiscard]] const_iterator begin() const { return ptr(); }
    [[nodiscard]] iterator end() { return ptr() + m_size; }
    [[nodiscard]] const_iterator end() const { return ptr() + m_size; }
    [[nodiscard]] reverse_iterator rbegin() { return reverse_iterator(end()); }
    [[nodiscard]] const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    [[nodiscard]] reverse_iterator rend() { return reverse_iterator(begin()); }
    [[nodiscard]] const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    /// A full array doubles its capacity, to at least 4.
    void push_back(const T& value) { append(value); }
    void push_back(T&& value) { append(std::move(value)); }
    void pop_back() { truncate(m_size - 1); }

    iterator insert(std::size_t index, T value) {
        append(std::move(value));
        std::rotate(begin() + index, end() - 1, end());
        return begin() + index;
    }

    template <detail::PointerTo<T> Iterator>
    iterator insert(Iterator position, T value) {
        return insert(indexOf(position), std::move(value));
    }

    /// An array too small for the range grows to twice its new size.
    iterator insert(const_iterator position, const_iterator first, const_iterator last) {
        const std::size_t index = indexOf(position);
        const auto count = static_cast<std::size_t>(last - first);
        if (holds(first)) {
            const std::size_t source = indexOf(first);
            makeRoomFor(count);
            first = begin() + source;
        } else {
            makeRoomFor(count);
        }
        std::uninitialized_copy_n(first, count, end());
        m_size += count;
        std::rotate(begin() + index, end() - count, end());
        return begin() + index;
    }

    iterator erase(std::size_t index) { return erase(index, index + 1); }

    iterator erase(std::size_t first, std::size_t last) {
        if (first != last)
            truncate(indexOf(std::move(begin() + last, end(), begin() + first)));
        return begin() + first;
    }

    template <detail::PointerTo<T> Iterator>
    iterator erase(Iterator position) {
        return erase(indexOf(position));
    }

    template <detail::PointerTo<T> First, detail::PointerTo<T> Last>
    iterator erase(First first, Last last) {
        return erase(indexOf(first), indexOf(last));
    }

    /// Erases in constant time by moving the last element into the gap.
    iterator eraseFast(std::size_t index) {
        if (index != m_size - 1)
            ptr()[index] = std::move(back());
        pop_back();
        return begin() + index;
    }

    template <detail::PointerTo<T> Iterator>
    iterator eraseFast(Iterator position) {
        return eraseFast(indexOf(position));
    }

    /// New elements are value-initialised: numbers are 0 and pointers null.
    void resize(std::size_t count) {
        if (count <= m_size)
            return shrinkTo(count);
        reserve(count);
        std::uninitialized_value_construct(end(), begin() + count);
        m_size = count;
    }

    void resize(std::size_t count, T value) {
        if (count <= m_size)
            return shrinkTo(count);
        reserve(count);
        std::uninitialized_fill(end(), begin() + count, value);
        m_size = count;
    }

    /// Like resize(), but new elements keep what the memory held, for a caller that writes each before reading it.
    void resizeForOverwrite(std::size_t count) requires std::is_trivially_default_constructible_v<T> {
        if (count <= m_size)
            return shrinkTo(count);
        reserve(count);
        m_size = count;
    }

    /// Grows the capacity to exactly `count`.
    void reserve(std::size_t count) {
        if (count > m_capacity)
            reallocate(count);
    }

    /// Grows the capacity by doubling it until `count` elements fit.
    void reserveAtLeast(std::size_t count) {
        if (count <= m_capacity)
            return;
        std::size_t capacity = std::max(m_capacity, MIN_CAPACITY);
        while (capacity < count)
            capacity = saturatingSum(capacity, capacity);
        reallocate(capacity);
    }

    /// Appends `count` default elements and returns the first. An array too small grows to twice its new size.
    T* increment(std::size_t count) {
        makeRoomFor(count);
        std::uninitialized_value_construct_n(end(), count);
        m_size += count;
        return end() - count;
    }

    /// Claims `count` slots at the end and returns the index of the first. Several threads may do so at once, as long
    /// as the room was reserved beforehand and nothing else touches the array meanwhile.
    std::size_t atomicIncrement(std::size_t count, bool construct = true) {
        const std::size_t first = std::atomic_ref(m_size).fetch_add(count, std::memory_order_seq_cst);
        if (construct)
            std::uninitialized_value_construct_n(begin() + first, count);
        return first;
    }

    /// An array that is empty already keeps its buffer, whatever the policy.
    void clear(ClearPolicy policy = ADAPTIVE_SHRINK) {
        if (empty())
            return;
        if (policy == KEEP_BUFFER)
            return truncate(0);
        m_clearAverage = policy == RELEASE_BUFFER ? 0.0f : nextClearAverage(m_clearAverage);
        truncate(0);
        if (m_clearAverage < SHRINK_THRESHOLD * static_cast<double>(m_capacity))
            reallocate(static_cast<std::size_t>(m_clearAverage));
    }

    /// The allocators stay where they are.
    void swap(Vector& other) noexcept {
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_buffer, other.m_buffer);
        std::swap(m_clearAverage, other.m_clearAverage);
    }

    bool operator==(const Vector& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

private:
    static constexpr std::size_t MIN_CAPACITY = 4;

    static std::size_t saturatingSum(std::size_t a, std::size_t b) { return a + std::min(b, ~a); }

    [[nodiscard]] std::size_t checked(std::size_t index) const {
        VYR_ASSERT(index < m_size, "Array index %llu is out of bounds, current size is %llu",
                   static_cast<unsigned long long>(index), static_cast<unsigned long long>(m_size));
        return index;
    }

    std::size_t indexOf(const T* position) const { return static_cast<std::size_t>(position - begin()); }
    bool holds(const T* element) const { return !std::less()(element, begin()) && std::less()(element, end()); }
    [[nodiscard]] bool isOversizedFor(std::size_t count) const { return count < m_capacity / 4; }

    template <typename Value>
    void append(Value&& value) {
        if (m_size == m_capacity) [[unlikely]]
            return growAndAppend(std::forward<Value>(value));
        std::construct_at(end(), std::forward<Value>(value));
        ++m_size;
    }

    /// Takes a copy, since the value may lie in the buffer that is about to go.
    void growAndAppend(T value) {
        reallocate(std::max(2 * m_size, MIN_CAPACITY));
        std::construct_at(end(), std::move(value));
        ++m_size;
    }

    void makeRoomFor(std::size_t count) {
        const std::size_t needed = saturatingSum(m_size, count);
        if (needed > m_capacity)
            reallocate(saturatingSum(needed, needed));
    }

    void truncate(std::size_t count) { std::destroy(begin() + count, begin() + std::exchange(m_size, count)); }

    void shrinkTo(std::size_t count) {
        truncate(count);
        if (isOversizedFor(count))
            reallocate(count);
    }

    /// The old buffer is looked at only after the allocation, which may have moved it.
    void reallocate(std::size_t capacity) {
        T* buffer = allocateSlots<T>(m_allocator, capacity);
        std::uninitialized_move(begin(), end(), buffer);
        std::destroy(begin(), end());
        releaseBuffer();
        m_buffer = buffer;
        m_capacity = capacity;
    }

    void releaseBuffer() {
        if (m_buffer)
            m_allocator.deallocateBytes(m_buffer, m_capacity * sizeof(T));
    }

    [[no_unique_address]] Allocator m_allocator;
    float m_clearAverage = 0.0f;
};

/// A Vector that accepts plain data only, which is copied as bytes and never destroyed.
template <typename T, typename Allocator = ByteAllocator>
class VectorPOD : public Vector<T, Allocator> {
    static_assert(std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>,
                  "elements that own something belong in a Vector");

public:
    using Vector<T, Allocator>::Vector;
};

} // namespace vyr

namespace vyrData {

/// The array that data descriptions call "Vector", as in "Vector<Real>".
template <typename T, typename Allocator = vyr::ByteAllocator>
using Vector = vyr::Vector<T, Allocator>;

} // namespace vyrData
