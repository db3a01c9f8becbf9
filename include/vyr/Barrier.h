#pragma once

#include <vyr/Export.h>
#include <vyr/LockType.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace OpenThreads {
class Barrier;
}

namespace vyr {

/// Holds threads back until a given number of them have arrived. It can be used again at once.
class VYR_EXPORT Barrier {
public:
    Barrier() : Barrier(LockType::SPIN, 0) {}
    Barrier(LockType type, int numThreads);

    /// A copy is a new barrier of the same form and number, with nobody waiting.
    Barrier(const Barrier& other);
    Barrier& operator=(const Barrier&) = delete;
    ~Barrier();

    /// Waits for `numThreads` threads, the caller included. 0 stands for the number given at construction.
    void block(int numThreads = 0);

private:
    void spin(std::uint32_t numThreads);

    int m_numThreads;
    std::atomic<std::uint64_t> m_state = 0; ///< The round in the upper half, its arrivals in the lower.
    std::unique_ptr<OpenThreads::Barrier> m_platformBarrier; ///< Null in the spin form.
};

} // namespace vyr
