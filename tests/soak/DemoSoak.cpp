// Ticks the particle demo's scene for a long while as particles come and go, and fails when the memory it holds keeps
// growing after a warm-up.
//
//     demo_soak [ticks [particles [threads]]]      100000 ticks of 2000 particles on 4 threads by default
//
// It prints the heap in use and the resident size at each sample.

#include <vyr/Init.h>
#include <vyr/scheduler/Thread.h>
#include <vyr/statistics/Statistics.h>
#include <vyrIO/Environment.h>

#include "examples/Churn.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

// A sample every this many ticks, and as many before the first that counts, or more until every worker has worked.
constexpr std::uint64_t INTERVAL = 5000;
constexpr std::uint64_t WARM_UP = 5000;
constexpr std::uint64_t MAX_WARM_UP = 100'000;

// What the later half of the samples may lie above the earlier one. Once warm the heap should not move at all; the
// resident size may by a few pages, as the allocator hands memory back and takes it again.
constexpr std::size_t MAX_HEAP_GROWTH = 4096;
constexpr std::size_t MAX_RESIDENT_GROWTH = 256 * 1024;

std::uint64_t argument(int argc, char** argv, int index, std::uint64_t fallback) {
    return index < argc ? std::stoull(argv[index]) : fallback;
}

} // namespace

int main(int argc, char** argv) try {
    const std::uint64_t numTicks = argument(argc, argv, 1, 100'000);
    const std::uint64_t numParticles = argument(argc, argv, 2, 2000);
    const std::uint64_t numThreads = argument(argc, argv, 3, 4);

    vyrCore::init();
    auto& plugins = vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList();
    plugins.push_front(VYR_PLUGINS);
    plugins.push_front(VYR_EXAMPLE_PARTICLES);
    vyr::setNumThreads(static_cast<int>(numThreads));
    vyr::Statistics::instance()->setEnable(true); // as the demo has it, so that every task reports its timings

    vyr::test::DemoChurn demo(numParticles);
    const std::uint64_t numWarmUpTicks = demo.warmUp(WARM_UP, MAX_WARM_UP);
    const std::vector<vyr::test::DemoChurn::Sample> samples = demo.run(numTicks, INTERVAL);
    for (const vyr::test::DemoChurn::Sample& sample : samples)
        std::cout << sample << '\n';

    const std::size_t heap = vyr::test::growth(samples, &vyr::test::DemoChurn::Sample::heapBytes);
    const std::size_t resident = vyr::test::growth(samples, &vyr::test::DemoChurn::Sample::residentBytes);
    std::cout << "After " << numWarmUpTicks << " ticks to warm up and " << numTicks << " more, the heap grew by "
              << heap << " B and the resident size by " << resident / 1024 << " KiB\n";
    if (heap > MAX_HEAP_GROWTH || resident > MAX_RESIDENT_GROWTH) {
        std::cout << "That is more than " << MAX_HEAP_GROWTH << " B and " << MAX_RESIDENT_GROWTH / 1024 << " KiB\n";
        return EXIT_FAILURE;
    }
} catch (const std::exception& exception) {
    std::cerr << exception.what() << '\n';
    return EXIT_FAILURE;
}
