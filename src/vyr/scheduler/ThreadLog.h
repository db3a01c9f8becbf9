#pragma once

#include <vyr/SpinLock.h>

#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace vyr {

/// The messages that one thread has kept for later.
///
/// Only a flush, or another of the client's threads, ever contends for its lock.
class ThreadLog {
public:
    struct Entry {
        std::uint64_t tick;
        std::string_view text; ///< Valid for as long as the log lives.
    };

    void add(std::uint64_t tick, std::string_view text);
    void appendEntriesTo(std::vector<Entry>& result);

private:
    static constexpr std::size_t CHUNK_SIZE = 1 << 20;

    SpinLock m_lock;
    std::pmr::monotonic_buffer_resource m_texts{CHUNK_SIZE};
    std::vector<Entry> m_entries;
};

} // namespace vyr
