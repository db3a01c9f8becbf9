#pragma once

#include <vyr/scheduler/Job.h>

#include <vector>

namespace vyr {

/// Ready jobs, first in first out, and the sum of their costs. It keeps its memory, so a steady run allocates nothing.
class JobQueue {
public:
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] std::size_t cost() const { return m_cost; }
    [[nodiscard]] Job* front() const { return m_ring[m_first].job; }

    void reserve(std::size_t count) {
        while (m_ring.size() < count)
            grow();
    }

    void push(Job* job) {
        if (m_size == m_ring.size())
            grow();
        m_ring[wrap(m_first + m_size++)] = {job, job->getCostEstimate()};
        m_cost += job->getCostEstimate();
    }

    Job* pop() {
        const Entry entry = m_ring[std::exchange(m_first, wrap(m_first + 1))];
        --m_size;
        m_cost -= entry.cost;
        return entry.job;
    }

private:
    struct Entry {
        Job* job;
        unsigned cost;
    };

    [[nodiscard]] std::size_t wrap(std::size_t index) const { return index & (m_ring.size() - 1); }

    void grow() {
        std::rotate(m_ring.begin(), m_ring.begin() + static_cast<std::ptrdiff_t>(std::exchange(m_first, 0)),
                    m_ring.end());
        m_ring.resize(std::max<std::size_t>(2 * m_ring.size(), 1));
    }

    std::vector<Entry> m_ring; ///< Its size is a power of two.
    std::size_t m_first = 0;
    std::size_t m_size = 0;
    std::size_t m_cost = 0;
};

} // namespace vyr
