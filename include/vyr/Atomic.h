#pragma once

#include <vyr/Export.h>

#include <atomic>
#include <cstdint>

// Sequentially consistent operations on plain words. Each returns the value held before, unless it says otherwise.
extern "C" {
VYR_EXPORT std::uint32_t apr_atomic_add32(volatile std::uint32_t* word, std::uint32_t value);
VYR_EXPORT void apr_atomic_sub32(volatile std::uint32_t* word, std::uint32_t value);
VYR_EXPORT std::uint32_t apr_atomic_inc32(volatile std::uint32_t* word);

/// Returns the value after, which is 0 exactly when the word became 0.
VYR_EXPORT std::uint32_t apr_atomic_dec32(volatile std::uint32_t* word);

VYR_EXPORT void apr_atomic_set32(volatile std::uint32_t* word, std::uint32_t value);
VYR_EXPORT std::uint32_t apr_atomic_read32(volatile std::uint32_t* word);
VYR_EXPORT std::uint32_t apr_atomic_xchg32(volatile std::uint32_t* word, std::uint32_t value);

/// Stores `with` if the word equals `cmp`.
VYR_EXPORT std::uint32_t apr_atomic_cas32(volatile std::uint32_t* word, std::uint32_t with, std::uint32_t cmp);
VYR_EXPORT void* apr_atomic_casptr(void** word, void* with, const void* cmp);
}

namespace vyr {

/// A counter that threads share. Every operation that changes it returns the value it held before.
class AtomicValue {
public:
    constexpr AtomicValue(int value = 0) : m_value(value) {}
    AtomicValue(const AtomicValue& other) : m_value(other.get()) {}

    AtomicValue& operator=(const AtomicValue& other) {
        m_value.store(other.get(), std::memory_order_release);
        return *this;
    }

    [[nodiscard]] int get() const { return m_value.load(std::memory_order_seq_cst); }
    int set(int value) { return m_value.exchange(value, std::memory_order_seq_cst); }
    int add(int value) { return m_value.fetch_add(value, std::memory_order_seq_cst); }
    int sub(int value) { return m_value.fetch_sub(value, std::memory_order_seq_cst); }
    int inc() { return add(1); }
    int dec() { return sub(1); }

    /// Stores `value` if the counter equals `cmp`.
    int compareAndSet(int cmp, int value) {
        m_value.compare_exchange_strong(cmp, value, std::memory_order_seq_cst);
        return cmp;
    }

private:
    std::atomic<int> m_value;
};

} // namespace vyr
