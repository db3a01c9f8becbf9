#include "platform/Processor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <cpuid.h>
#include <sched.h>
#include <unistd.h>

namespace vyr::platform {

namespace {

using Clock = std::chrono::steady_clock;

/// In MHz; 0 when the processor does not say.
double statedFrequency() {
    constexpr unsigned TIME_STAMP_LEAF = 0x15;
    unsigned denominator = 0;
    unsigned numerator = 0;
    unsigned crystalHertz = 0;
    unsigned unused = 0;
    if (!__get_cpuid(TIME_STAMP_LEAF, &denominator, &numerator, &crystalHertz, &unused) || denominator == 0)
        return 0.0;
    return 1e-6 * crystalHertz * numerator / denominator;
}

struct Reading {
    Clock::time_point time;
    std::uint64_t tick;
};

/// The thread may be interrupted between reading the two clocks, so the tightest of several tries counts.
Reading readBothClocks() {
    constexpr int NUM_TRIES = 16;
    Reading best{};
    std::uint64_t bestGap = std::numeric_limits<std::uint64_t>::max();
    for (int i = 0; i < NUM_TRIES; ++i) {
        const std::uint64_t before = __builtin_ia32_rdtsc();
        const Clock::time_point time = Clock::now();
        const std::uint64_t gap = __builtin_ia32_rdtsc() - before;
        if (gap < bestGap) {
            bestGap = gap;
            best = {time, before + gap / 2};
        }
    }
    return best;
}

/// In MHz.
double measuredFrequency() {
    constexpr std::chrono::milliseconds SPAN(5);
    const Reading first = readBothClocks();
    std::this_thread::sleep_for(SPAN);
    const Reading last = readBothClocks();
    const std::chrono::duration<double, std::micro> elapsed = last.time - first.time;
    return static_cast<double>(last.tick - first.tick) / elapsed.count();
}

} // namespace

std::vector<unsigned> allowedProcessors() {
    // One set holds 1024 processors, and the kernel refuses a mask that is smaller than its own.
    std::array<cpu_set_t, 8> sets{};
    std::vector<unsigned> processors;
    if (sched_getaffinity(getpid(), sizeof(sets), sets.data()) != 0)
        return processors;
    for (unsigned processor = 0; processor < sets.size() * CPU_SETSIZE; ++processor) {
        if (CPU_ISSET_S(processor, sizeof(sets), sets.data()))
            processors.push_back(processor);
    }
    return processors;
}

std::uint32_t numProcessors() {
    const auto count = static_cast<std::uint32_t>(allowedProcessors().size());
    return count > 0 ? count : std::max(std::thread::hardware_concurrency(), 1u);
}

std::uint32_t timeStampFrequency() {
    const double stated = statedFrequency();
    return static_cast<std::uint32_t>(std::lround(stated > 0.0 ? stated : measuredFrequency()));
}

} // namespace vyr::platform
