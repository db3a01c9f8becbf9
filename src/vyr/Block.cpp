/*
 * A gate that holds threads until release() opens it; it stays open until reset(), and the
 * destructor opens it too.
 */
#include <vyr/Block.h>

#include "vyr/Monitor.h"

#include <mutex>

namespace vyr {

Block::Block() : m_monitor(std::make_unique<Monitor>()) {}

Block::~Block() {
    release();
}

void Block::block() {
    const std::lock_guard guard(*m_monitor);
    // Waiting for the release count to change, not for the flag, lets a waiter through even if
    // reset() closes the gate before it wakes.
    if (!m_isReleased)
        m_monitor->waitUntil([this, seen = m_numReleases] { return m_numReleases != seen; });
}

bool Block::block(unsigned long milliseconds) {
    const std::lock_guard guard(*m_monitor);
    return m_isReleased ||
           m_monitor->waitUntil([this, seen = m_numReleases] { return m_numReleases != seen; }, milliseconds);
}

void Block::release() {
    const std::lock_guard guard(*m_monitor);
    if (m_isReleased)
        return;
    m_isReleased = true;
    ++m_numReleases;
    m_monitor->wakeAll();
}

void Block::reset() {
    const std::lock_guard guard(*m_monitor);
    m_isReleased = false;
}

} // namespace vyr
