#pragma once

#include <vyr/Export.h>

#include <OpenThreads/Condition>
#include <OpenThreads/ReadWriteMutex>

namespace vyr {

/// Admits many readers or one writer. Hold it through OpenThreads::ScopedReadLock and ScopedWriteLock.
///
/// The base class has the last reader unlock a mutex that the first one locked, which POSIX does not allow of another
/// thread. This class keeps its interface and lets writers wait on a condition instead.
class VYR_EXPORT ReadWriteMutex : public OpenThreads::ReadWriteMutex {
public:
    ReadWriteMutex() = default;

    /// A copy is a new, unlocked mutex.
    ReadWriteMutex(const ReadWriteMutex& /*other*/) : ReadWriteMutex() {}
    ReadWriteMutex& operator=(const ReadWriteMutex&) = delete;

    // All four return 0: a failure ends the process.
    int readLock() override;
    int readUnlock() override;
    int writeLock() override;
    int writeUnlock() override;

private:
    OpenThreads::Condition m_released;
    bool m_hasWriter = false;
};

} // namespace vyr
