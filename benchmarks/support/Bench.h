#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>

// What every benchmark of this program shares.
//
// Each comparison registers two benchmarks, NAME/ours and NAME/rival, that do the same work. Each checks its result
// and calls fail() when it is wrong, which makes the program exit with an error once all have run.
namespace vyr::bench {

/// The full size, or the small one when VYR_BENCH_TINY is 1: then every benchmark runs quickly, to check its result.
[[nodiscard]] std::size_t size(std::size_t full, std::size_t tiny);

/// Whether VYR_BENCH_TINY is 1.
[[nodiscard]] bool isTiny();

/// Ends the benchmark with this message.
void fail(benchmark::State& state, const std::string& message);

using Side = std::function<void(benchmark::State&)>;

/// Registers NAME/ours and NAME/rival, timed by the wall clock, for they may use other threads.
struct Comparison {
    Comparison(const std::string& name, const Side& ours, const Side& rival);
};

} // namespace vyr::bench
