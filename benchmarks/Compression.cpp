// 64 MiB deflated and inflated again, beside zlib called directly.
#include <vyrNet/Compress.h>

#include "support/Bench.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vyr::bench {
namespace {

// Must stay a multiple of sizeof(float): input() fills BYTES / 4 samples and then copies BYTES
// bytes out of them.
const std::size_t BYTES = size(64u << 20, 1u << 20);

/// Samples of a slow wave, as a simulation would write them: neither noise nor a repeated block.
const std::vector<std::uint8_t>& input() {
    // Built once, at the first call. Both sides call input() ahead of their timed loop, so making
    // the samples is not measured.
    static const std::vector<std::uint8_t> s_input = [] {
        std::vector<float> samples(BYTES / sizeof(float));
        // Rounding before the division leaves steps of 0.125 between -125 and 125. Sample 1000 is
        // 1000 * sin(1) = 841.47, rounded to 841, and so 105.125. The wave repeats about every
        // 6,283 samples, but not at a whole number of them. At 64 MiB the indices stay below 2^24,
        // so each converts to float exactly.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::round(1000.0f * std::sin(static_cast<float>(i) * 0.001f)) / 8.0f;
        std::vector<std::uint8_t> bytes(BYTES);
        std::memcpy(bytes.data(), samples.data(), BYTES);
        return bytes;
    }();
    return s_input;
}

void compressOurs(benchmark::State& state) {
    const std::vector<std::uint8_t>& original = input();
    for (auto _ : state) {
        const ref_ptr<vyrNet::Compress::Data> compressed =
            vyrNet::Compress::compress(original.data(), original.size(), Z_DEFAULT_COMPRESSION);
        const ref_ptr<vyrNet::Compress::Data> restored = vyrNet::Compress::decompress(compressed);
        // The order matters: null is ruled out first, and the sizes must agree before memcmp reads
        // that many bytes from both.
        if (!restored || restored->size() != original.size() ||
            std::memcmp(restored->data(), original.data(), original.size()) != 0)
            return fail(state, "the bytes did not come back");
        state.counters["ratio"] = compressed->getRatio();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(original.size()));
}

void compressRival(benchmark::State& state) {
    const std::vector<std::uint8_t>& original = input();
    // Declared outside the loop, so both vectors keep their capacity from round to round.
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> restored;
    for (auto _ : state) {
        // What a user of zlib writes: the bound for the output, and the length that it keeps beside the bytes.
        uLongf compressedSize = compressBound(original.size());
        compressed.resize(compressedSize);
        // compressedSize goes in as the room available and comes back as the length written, to
        // which the vector is then cut.
        if (compress2(compressed.data(), &compressedSize, original.data(), original.size(), Z_DEFAULT_COMPRESSION) !=
            Z_OK)
            return fail(state, "compress2 failed");
        compressed.resize(compressedSize);
        // Again room on the way in and length on the way out. A length other than the original's
        // counts as a failure, before any bytes are compared.
        uLongf restoredSize = original.size();
        restored.resize(restoredSize);
        if (uncompress(restored.data(), &restoredSize, compressed.data(), compressed.size()) != Z_OK ||
            restoredSize != original.size() || std::memcmp(restored.data(), original.data(), original.size()) != 0)
            return fail(state, "the bytes did not come back");
        // Original over compressed: 64 MiB packed into 16 MiB would give 4.
        state.counters["ratio"] = static_cast<double>(original.size()) / static_cast<double>(compressed.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(original.size()));
}

const Comparison s_compress("compress", compressOurs, compressRival);

} // namespace
} // namespace vyr::bench
