/*
 * Runs a particle scene while rows come and go at random, and samples heap and resident memory on
 * the way. The constructor loads the scene, sets its count and scatters the particles; each tick()
 * then changes the rows and moves the clock. warmUp() ticks until every scheduler thread has had
 * work or a limit is reached, run() takes samples at a fixed interval, and growth() compares the
 * peaks of their two halves.
 */
#include "Churn.h"

#include "support/Allocations.h"

#include <vyr/scheduler/Job.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/task/Task.h>
#include <vyr/value/AbstractValue.h>
#include <vyrData/entity/EntityPtr.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace vyr::test {

namespace {

// How many come and go in a tick, and how far the count may stray from its start.
constexpr std::size_t MAX_CHANGE = 300;
constexpr std::size_t MAX_STRAY = 1000;

template <typename T>
T& at(Component* scene, const char* path) {
    // A cast of null gives null, so a missing object and one of another type end in the same
    // exception.
    auto* object = dynamic_cast<T*>(scene->getResource(path));
    if (!object)
        throw std::runtime_error(std::string("The scene has no ") + path);
    return *object;
}

} // namespace

// Starts with at least 1300 rows, so that the lower limit in churn() is 300 or more and its
// subtraction cannot wrap.
DemoChurn::DemoChurn(std::size_t numParticles) : m_target(std::max(numParticles, MAX_STRAY + MAX_CHANGE)) {
    m_scene = Component::load("Particles.Scene");
    if (!m_scene)
        throw std::runtime_error("Particles.Scene was not found");
    at<AbstractValue>(m_scene, "count").setExpression(std::to_string(m_target));
    at<Task>(m_scene, "scatter").execute();
    m_storage = &at<vyrData::EntityStorage>(m_scene, "particles");
    m_clock = &at<Clock>(m_scene, "clock");
    // churn() gathers no more than this, so the vector does not grow later and disturb the heap
    // samples.
    m_doomed.reserve(MAX_CHANGE);
}

std::size_t DemoChurn::draw(std::size_t bound) {
    // A 64-bit linear congruential step, whose high bits are good enough to pick rows with.
    m_state = m_state * 6364136223846793005u + 1442695040888963407u;
    // The shift leaves 31 bits, so larger bounds would not be covered. The bound must not be zero.
    return static_cast<std::size_t>((m_state >> 33) % bound);
}

void DemoChurn::churn() {
    // Fewer go than come while the count lies below its start, and the other way round above it.
    const std::size_t size = m_storage->size();
    const std::size_t low = m_target - MAX_STRAY, high = m_target + MAX_STRAY;
    // Keeps the count from falling below low: with a target of 1300 and 350 rows, at most 50 are
    // drawn. The size must not be under low already, or the difference would wrap.
    const std::size_t numDrawn = std::min(draw(MAX_CHANGE + 1), size - low);

    // Distinct rows at random, a few of them one at a time and the rest together.
    m_doomed.clear();
    for (std::size_t i = 0; i < numDrawn; ++i) {
        vyrData::EntityPtr instance = m_storage->getInstance(draw(size));
        // Two draws can hit the same row, which must not be destroyed twice. Fewer than numDrawn
        // may therefore go.
        if (std::find(m_doomed.begin(), m_doomed.end(), instance) == m_doomed.end())
            m_doomed.push_back(instance);
    }
    // Counts from the size after the destruction. With a high of 2300, 2290 rows and 10 doomed, at
    // most 20 are created.
    const std::size_t numCreated = std::min(draw(MAX_CHANGE + 1), high - (size - m_doomed.size()));
    const std::size_t numAlone = std::min<std::size_t>(m_doomed.size(), 3);
    for (std::size_t i = 0; i < numAlone; ++i)
        m_storage->destroyInstance(m_doomed[i]);
    m_storage->destroyInstances(m_doomed.data() + numAlone, m_doomed.size() - numAlone);

    // Without this, numCreated - 1 below would wrap.
    if (numCreated == 0)
        return;
    (void)m_storage->createInstance();
    (void)m_storage->createInstances(numCreated - 1);
}

void DemoChurn::tick() {
    churn();
    m_clock->tick(true);
}

std::uint64_t DemoChurn::warmUp(std::uint64_t numTicks, std::uint64_t maxTicks) {
    Task& integrate = at<Task>(m_scene, "integrate");
    // Thread 0 is the caller's.
    std::vector<bool> hasWorked(getNumThreads(), false);
    // Marked from the start, so that the loop does not wait for a range to land on this thread.
    hasWorked.at(0) = true;
    std::uint64_t tick = 0;
    // numTicks is the minimum, even if maxTicks is smaller. With 10 and 50 the loop ends at 10 if
    // every thread has worked by then, and at 50 at the latest.
    while (tick < numTicks ||
           (std::find(hasWorked.begin(), hasWorked.end(), false) != hasWorked.end() && tick < maxTicks)) {
        // The local counter hides the method of the same name.
        this->tick();
        ++tick;
        for (const Job* range : integrate.getDispatchJob()->getChildDependencies())
            if (range != integrate.getPostJob())
                hasWorked.at(range->getAssignedThread()->getId()) = true;
    }
    return tick;
}

std::vector<DemoChurn::Sample> DemoChurn::run(std::uint64_t numTicks, std::uint64_t interval) {
    std::vector<Sample> samples;
    // Set aside up front so that storing samples does not add to the heap being measured. The
    // interval must not be zero.
    samples.reserve(numTicks / interval + 1);
    for (std::uint64_t tick = 1; tick <= numTicks; ++tick) {
        this->tick();
        if (tick % interval == 0)
            samples.push_back({tick, allocatedBytes(), residentBytes(), m_storage->size()});
    }
    return samples;
}

std::size_t DemoChurn::residentBytes() {
    // The second number of statm is the resident size in pages.
    std::ifstream statm("/proc/self/statm");
    // If the file cannot be read, both stay 0 and so does the result.
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t growth(const std::vector<DemoChurn::Sample>& samples, std::size_t DemoChurn::Sample::*bytes) {
    // Of five samples, two are early and three late. A single sample leaves the early half empty
    // with a peak of 0, so its whole value counts as growth.
    const auto half = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    const auto highest = [bytes](auto first, auto last) {
        std::size_t most = 0;
        for (auto sample = first; sample != last; ++sample)
            most = std::max(most, (*sample).*bytes);
        return most;
    };
    const std::size_t early = highest(samples.begin(), half), late = highest(half, samples.end());
    // The sizes are unsigned, so a falling peak would wrap; it is reported as no growth.
    return late > early ? late - early : 0;
}

std::ostream& operator<<(std::ostream& stream, const DemoChurn::Sample& sample) {
    return stream << "tick " << sample.tick << ": " << sample.numParticles << " particles, heap " << sample.heapBytes
                  << " B, resident " << sample.residentBytes / 1024 << " KiB";
}

} // namespace vyr::test
