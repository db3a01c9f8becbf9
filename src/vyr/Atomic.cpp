/*
 * Works on plain 32-bit words and pointers through a temporary std::atomic_ref, with sequentially
 * consistent order throughout. A change that returns a value returns the one from before, except
 * in apr_atomic_dec32.
 */
#include <vyr/Atomic.h>

namespace {

constexpr std::memory_order ORDER = std::memory_order_seq_cst;

std::atomic_ref<std::uint32_t> shared(volatile std::uint32_t* word) {
    return std::atomic_ref(*const_cast<std::uint32_t*>(word));
}

} // namespace

std::uint32_t apr_atomic_add32(volatile std::uint32_t* word, std::uint32_t value) {
    return shared(word).fetch_add(value, ORDER);
}

void apr_atomic_sub32(volatile std::uint32_t* word, std::uint32_t value) {
    shared(word).fetch_sub(value, ORDER);
}

std::uint32_t apr_atomic_inc32(volatile std::uint32_t* word) {
    return shared(word).fetch_add(1, ORDER);
}

std::uint32_t apr_atomic_dec32(volatile std::uint32_t* word) {
    // The new value, not the old: going from 1 to 0 returns 0.
    return shared(word).fetch_sub(1, ORDER) - 1;
}

void apr_atomic_set32(volatile std::uint32_t* word, std::uint32_t value) {
    shared(word).store(value, ORDER);
}

std::uint32_t apr_atomic_read32(volatile std::uint32_t* word) {
    return shared(word).load(ORDER);
}

std::uint32_t apr_atomic_xchg32(volatile std::uint32_t* word, std::uint32_t value) {
    return shared(word).exchange(value, ORDER);
}

std::uint32_t apr_atomic_cas32(volatile std::uint32_t* word, std::uint32_t with, std::uint32_t cmp) {
    // On a mismatch the exchange writes the word's value into `cmp`; on a match `cmp` equals it
    // already. Either way it ends as the old value.
    shared(word).compare_exchange_strong(cmp, with, ORDER);
    return cmp;
}

void* apr_atomic_casptr(void** word, void* with, const void* cmp) {
    void* before = const_cast<void*>(cmp);
    std::atomic_ref(*word).compare_exchange_strong(before, with, ORDER);
    return before;
}
