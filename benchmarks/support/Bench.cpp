#include "support/Bench.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <span>
#include <string_view>

namespace {

/// Prints as its base does, and remembers whether any benchmark ended with an error.
template <typename Reporter>
class CheckingReporter : public Reporter {
public:
    using Run = benchmark::BenchmarkReporter::Run;

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports)
            if (run.error_occurred) {
                std::cerr << run.benchmark_name() << " failed: " << run.error_message << '\n';
                m_hasFailed = true;
            }
        Reporter::ReportRuns(reports);
    }

    [[nodiscard]] bool hasFailed() const { return m_hasFailed; }

private:
    bool m_hasFailed = false;
};

/// Runs the benchmarks with the reporter that --benchmark_format asks for. False when any has failed.
template <typename Reporter>
bool runChecked() {
    CheckingReporter<Reporter> reporter;
    if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0) {
        std::cerr << "No benchmark matches the filter\n";
        return false;
    }
    return !reporter.hasFailed();
}

/// What --benchmark_format says, which Google Benchmark leaves to the reporter that it is given: json, or else the
/// console.
std::string_view formatOf(int argc, char** argv) {
    constexpr std::string_view OPTION = "--benchmark_format=";
    std::string_view format = "console";
    for (const std::string_view argument : std::span(argv, static_cast<std::size_t>(argc)))
        if (argument.starts_with(OPTION))
            format = argument.substr(OPTION.size());
    return format;
}

} // namespace

namespace vyr::bench {

bool isTiny() {
    const char* tiny = std::getenv("VYR_BENCH_TINY");
    return tiny && std::strcmp(tiny, "1") == 0;
}

std::size_t size(std::size_t full, std::size_t tiny) {
    return isTiny() ? tiny : full;
}

void fail(benchmark::State& state, const std::string& message) {
    state.SkipWithError(message.c_str());
}

Comparison::Comparison(const std::string& name, const Side& ours, const Side& rival) {
    benchmark::RegisterBenchmark((name + "/ours").c_str(), ours)->UseRealTime();
    benchmark::RegisterBenchmark((name + "/rival").c_str(), rival)->UseRealTime();
}

} // namespace vyr::bench

int main(int argc, char** argv) {
    const std::string_view format = formatOf(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;

    const bool hasPassed =
        format == "json" ? runChecked<benchmark::JSONReporter>() : runChecked<benchmark::ConsoleReporter>();
    benchmark::Shutdown();
    return hasPassed ? EXIT_SUCCESS : EXIT_FAILURE;
}
