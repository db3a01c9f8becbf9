#pragma once

#include <vyr/Export.h>
#include <vyr/Mutex.h>
#include <vyr/Vector.h>

#include <cstddef>

namespace vyr {

/// Hands out small integer ids, reusing the most recently returned one first.
///
/// Fresh ids count up from 0. The plain operations lock; the Fast ones are for an owner that already serialises
/// access.
class VYR_EXPORT IdManager {
public:
    IdManager() = default;

    /// Copies the counter and the returned ids. The copy has a lock of its own.
    IdManager(const IdManager& other);
    IdManager& operator=(const IdManager&) = delete;

    [[nodiscard]] std::size_t generateId();
    [[nodiscard]] std::size_t generateIdFast();

    /// Returning an id twice hands it out twice: nothing checks.
    void returnId(std::size_t id);
    void returnIdFast(std::size_t id);

    /// Reserves `count` fresh ids in a row and returns the first. Returned ids are not looked at.
    [[nodiscard]] std::size_t generateIdRange(std::size_t count);
    [[nodiscard]] std::size_t generateIdRangeFast(std::size_t count);

    /// Gives back the last `count` fresh ids.
    void decrementIdCounter(std::size_t count);
    void decrementIdCounterFast(std::size_t count);

    /// The ids handed out and not returned.
    [[nodiscard]] std::size_t getNumActiveIds() const { return m_counter - m_returnedIds.size(); }

    /// Starts again from 0 and forgets the returned ids.
    void reset();

private:
    Mutex m_mutex{LockType::SPIN};
    std::size_t m_counter = 0;            ///< Every id below it has been handed out at least once.
    VectorPOD<std::size_t> m_returnedIds; ///< The most recent on top.
};

} // namespace vyr
