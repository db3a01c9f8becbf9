#pragma once

#include <vyr/Export.h>

#include <cstdint>
#include <memory>

namespace vyr {

class Monitor;

/// A gate at which threads sleep until it is released. It starts closed.
class VYR_EXPORT Block {
public:
    Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    /// Releases whoever is still waiting, and waits for them to leave.
    ~Block();

    void block();

    /// False when the time ran out.
    bool block(unsigned long milliseconds);

    /// Opens the gate. Everyone waiting passes, even if it is closed again before they wake.
    void release();

    /// Closes the gate.
    void reset();

private:
    bool m_isReleased = false;
    std::uint64_t m_numReleases = 0;
    std::unique_ptr<Monitor> m_monitor; ///< Comes last, so that it sees the waiters off before the rest goes.
};

} // namespace vyr
