/*
 * Gives out numbers from a rising counter, but reuses returned ones first, the latest return
 * soonest. The methods ending in Fast do not lock; their counterparts take the mutex and call
 * them.
 */
#include <vyr/IdManager.h>

#include <mutex>

namespace vyr {

IdManager::IdManager(const IdManager& other)
    : m_mutex(other.m_mutex), m_counter(other.m_counter), m_returnedIds(other.m_returnedIds) {}

std::size_t IdManager::generateId() {
    const std::lock_guard guard(m_mutex);
    return generateIdFast();
}

std::size_t IdManager::generateIdFast() {
    if (m_returnedIds.empty())
        m_returnedIds.push_back(m_counter++);
    const std::size_t id = m_returnedIds.back();
    m_returnedIds.pop_back();
    return id;
}

void IdManager::returnId(std::size_t id) {
    const std::lock_guard guard(m_mutex);
    returnIdFast(id);
}

void IdManager::returnIdFast(std::size_t id) {
    m_returnedIds.push_back(id);
}

std::size_t IdManager::generateIdRange(std::size_t count) {
    const std::lock_guard guard(m_mutex);
    return generateIdRangeFast(count);
}

std::size_t IdManager::generateIdRangeFast(std::size_t count) {
    // A range has to be contiguous, so returned ids are not used for it.
    const std::size_t first = m_counter;
    m_counter += count;
    return first;
}

void IdManager::decrementIdCounter(std::size_t count) {
    const std::lock_guard guard(m_mutex);
    decrementIdCounterFast(count);
}

void IdManager::decrementIdCounterFast(std::size_t count) {
    // Undoes a range only if nothing was drawn from the counter since: 3 ids from 5 on move it to
    // 8, and taking 3 off makes it 5 again.
    m_counter -= count;
}

void IdManager::reset() {
    const std::lock_guard guard(m_mutex);
    m_returnedIds.clear(Container::ADAPTIVE_SHRINK);
    m_counter = 0;
}

} // namespace vyr
