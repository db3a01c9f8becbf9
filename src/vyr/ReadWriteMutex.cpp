/*
 * Admits several readers or one writer, tracked by a count and a flag under a single mutex.
 * Readers and writers sleep on the same condition, so releases broadcast and each woken thread
 * tests its own state again.
 */
#include <vyr/ReadWriteMutex.h>

#include "vyr/Monitor.h"

#include <mutex>

namespace vyr {

int ReadWriteMutex::readLock() {
    const std::lock_guard guard(_readCountMutex);
    while (m_hasWriter)
        checkConditionResult(m_released.wait(&_readCountMutex));
    ++_readCount;
    return 0;
}

int ReadWriteMutex::readUnlock() {
    const std::lock_guard guard(_readCountMutex);
    // Only the last reader out can let a writer in, so earlier ones wake nobody. A count of 0
    // stays 0.
    if (_readCount != 0 && --_readCount == 0)
        checkConditionResult(m_released.broadcast());
    return 0;
}

int ReadWriteMutex::writeLock() {
    const std::lock_guard guard(_readCountMutex);
    while (m_hasWriter || _readCount != 0)
        checkConditionResult(m_released.wait(&_readCountMutex));
    m_hasWriter = true;
    return 0;
}

int ReadWriteMutex::writeUnlock() {
    const std::lock_guard guard(_readCountMutex);
    m_hasWriter = false;
    checkConditionResult(m_released.broadcast());
    return 0;
}

} // namespace vyr
