#include "support/Bench.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

/// Prints as the console does, and remembers whether any benchmark ended with an error.
class CheckingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports)
            if (run.error_occurred) {
                std::cerr << run.benchmark_name() << " failed: " << run.error_message << '\n';
                m_hasFailed = true;
            }
        ConsoleReporter::ReportRuns(reports);
    }

    [[nodiscard]] bool hasFailed() const { return m_hasFailed; }

private:
    bool m_hasFailed = false;
};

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;

    CheckingReporter reporter;
    const std::size_t numRun = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (numRun == 0) {
        std::cerr << "No benchmark matches the filter\n";
        return EXIT_FAILURE;
    }
    return reporter.hasFailed() ? EXIT_FAILURE : EXIT_SUCCESS;
}
