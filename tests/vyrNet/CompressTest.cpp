/*
 * Checks Compress against zlib in both directions: zlib's uncompress reads what Compress packs,
 * and Compress reads what compress2 packs. The inputs come from generators without outside
 * randomness, so each run sees the same bytes. A deflate defined here takes the place of zlib's
 * and shares one atomic with the tests, through which a test arms a single failure. Captured logs
 * pin down which refusals are silent and which ones warn.
 */
#include <vyrNet/Compress.h>

#include "support/Allocations.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

// The result that the next deflate call returns in place of doing its work. Z_OK means that
// nothing is armed.
std::atomic<int> s_deflateFailure = Z_OK;

} // namespace

// Stands in for zlib's own, which the library then calls through this, so that a test can make it fail.
extern "C" [[gnu::visibility("default")]] int deflate(z_streamp stream, int flush) {
    // RTLD_NEXT searches past this definition. An ordinary lookup could find this function again
    // and recurse without end.
    static const auto real = reinterpret_cast<int (*)(z_streamp, int)>(dlsym(RTLD_NEXT, "deflate"));
    // The exchange disarms as it reads, so an armed failure hits exactly one call and later
    // streams compress normally.
    if (const int failure = s_deflateFailure.exchange(Z_OK); failure != Z_OK)
        return failure;
    return real(stream, flush);
}

namespace vyrNet {
namespace {

using vyr::ref_ptr;
using vyr::test::LogCapture;
using Data = Compress::Data;

std::string bytesOf(const Data& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

/// Mostly incompressible, unlike text.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        // A linear congruential step, reduced modulo 2^32 by unsigned wraparound. Its low bits
        // repeat after short periods, the lowest one merely alternating, so the byte is taken from
        // the top.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string text(std::size_t size) {
    std::string bytes;
    // The number is the length so far modulo 977, thus 0 in the first sentence and 47 in the
    // second. The text compresses well without being one repeated line.
    while (bytes.size() < size)
        bytes += "The quick brown fox jumps over the lazy dog " + std::to_string(bytes.size() % 977) + ". ";
    bytes.resize(size);
    return bytes;
}

/// zlib's own reading of a stream.
std::string inflatedByZlib(const std::string& stream, std::size_t length) {
    std::string bytes(length, '\0');
    // Goes in as the room available and comes back as the length written. A stream that yields
    // fewer bytes than expected therefore counts as refused too.
    uLongf size = length;
    const int result = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size,
                                  reinterpret_cast<const Bytef*>(stream.data()), stream.size());
    return result == Z_OK && size == length ? bytes : "zlib refused it";
}

std::string deflatedByZlib(const std::string& bytes) {
    // compressBound gives the worst case for this length, so compress2 has room enough. The resize
    // below then trims the string to what was written.
    std::string stream(compressBound(bytes.size()), '\0');
    uLongf size = stream.size();
    compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              bytes.size(), 6);
    stream.resize(size);
    return stream;
}

TEST(Compression, MakesStreamsThatZlibReadsAndReadsThoseThatItMakes) {
    for (const std::string& input : {std::string(), std::string("x"), text(100000), noise(70000)}) {
        // Level -1 is zlib's default, 0 stores without compressing, 1 is fastest and 9 packs
        // tightest.
        for (const int level : {-1, 0, 1, 9}) {
            const ref_ptr<Data> compressed = Compress::compress(input.data(), input.size(), level);
            ASSERT_TRUE(compressed);
            EXPECT_EQ(compressed->getKind(), Data::COMPRESSED);
            EXPECT_EQ(inflatedByZlib(bytesOf(*compressed), input.size()), input) << input.size() << ' ' << level;
            // The ratio is input over output, so it falls below 1 where the stream is longer than
            // its input, as for noise stored at level 0.
            EXPECT_FLOAT_EQ(compressed->getRatio(),
                            static_cast<float>(input.size()) / static_cast<float>(compressed->size()));

            const ref_ptr<Data> decompressed = Compress::decompress(compressed);
            ASSERT_TRUE(decompressed);
            EXPECT_EQ(decompressed->getKind(), Data::DECOMPRESSED);
            EXPECT_EQ(decompressed->getRatio(), 1.0f);
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both blocks in full.
            EXPECT_TRUE(bytesOf(*decompressed) == input);
        }
        const std::string foreign = deflatedByZlib(input);
        const ref_ptr<Data> decompressed = Compress::decompress(foreign.data(), foreign.size());
        ASSERT_TRUE(decompressed);
        EXPECT_TRUE(bytesOf(*decompressed) == input);
    }
    EXPECT_LT(Compress::compress(text(100000).data(), 100000, 9)->size(), 10000u);
}

TEST(Compression, WritesAnEmptyBlockAsACompleteStream) {
    const ref_ptr<Data> compressed = Compress::compress(nullptr, 0, -1);
    ASSERT_TRUE(compressed);
    // The length is given because the literal contains zero bytes, and a string built from the
    // pointer alone would end at the first.
    EXPECT_EQ(bytesOf(*compressed), std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    EXPECT_EQ(compressed->getRatio(), 0.0f);
}

TEST(Compression, GrowsItsOutputInFewSteps) {
    // 64 MiB of zeros pack about a thousandfold, so the stream's size says little of the room
    // needed. Growing by a fixed 64 KiB would take 1024 steps and break the limit of 64
    // allocations, while doubling stays far below it.
    const std::string zeros(64 << 20, '\0');
    const std::string stream = deflatedByZlib(zeros);
    ref_ptr<Data> decompressed;
    EXPECT_LT(vyr::test::countAllocations([&] { decompressed = Compress::decompress(stream.data(), stream.size()); }),
              64u);
    ASSERT_TRUE(decompressed);
    EXPECT_TRUE(bytesOf(*decompressed) == zeros);
}

TEST(Compression, RefusesStreamsThatAreCorruptOrCutShortWithoutAWord) {
    const std::string input = text(50000);
    const std::string stream = deflatedByZlib(input);
    LogCapture log;
    // The cuts fall inside the two-byte header, right after it, amid the data, before the
    // four-byte checksum and within it. With the last two all the data is there, yet the stream
    // must still be refused.
    for (const std::size_t length :
         {std::size_t(1), std::size_t(2), stream.size() / 2, stream.size() - 4, stream.size() - 1})
        EXPECT_FALSE(Compress::decompress(stream.data(), length)) << length;
    EXPECT_FALSE(Compress::decompress(input.data(), input.size()));
    std::string broken = stream;
    // Flips one bit of the checksum alone; the compressed data stays intact.
    broken[broken.size() - 1] ^= 1;
    EXPECT_FALSE(Compress::decompress(broken.data(), broken.size()));

    // No input at all counts as an empty block, not as a stream cut short.
    const ref_ptr<Data> empty = Compress::decompress(stream.data(), 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->getKind(), Data::DECOMPRESSED);
    EXPECT_EQ(log.take(), "");
}

TEST(Compression, WarnsOfWhatItCannotHandle) {
    LogCapture log(vyr::Notify::NOTIFY_WARNING);
    const char byte = 0;
    EXPECT_FALSE(Compress::compress(&byte, 1, 10));
    EXPECT_EQ(log.take(), "Problem initializing data for compression\n");

    // 2^32 is one more than the limit. Only one byte stands behind the pointer, so the size has to
    // be refused before anything is read.
    EXPECT_FALSE(Compress::compress(&byte, std::uint64_t(1) << 32, -1));
    EXPECT_EQ(log.take(), "Cannot compress more than 4294967295 bytes at once\n");
    EXPECT_FALSE(Compress::decompress(&byte, std::uint64_t(1) << 32));
    EXPECT_EQ(log.take(), "Cannot decompress more than 4294967295 bytes at once\n");

    // Z_STREAM_ERROR is -2, the number in the message. It is used up by this call, so the
    // compression further down succeeds.
    s_deflateFailure = Z_STREAM_ERROR;
    EXPECT_FALSE(Compress::compress(&byte, 1, -1));
    EXPECT_EQ(log.take(), "Error during deflate: -2\n");

    const ref_ptr<Data> compressed = Compress::compress(&byte, 1, -1);
    // The inner call succeeds and returns a block of kind DECOMPRESSED, which the outer one
    // refuses.
    EXPECT_FALSE(Compress::decompress(Compress::decompress(compressed)));
    EXPECT_EQ(log.take(), "Cannot decompress already decompressed data\n");
    EXPECT_FALSE(Compress::decompress(nullptr));
    EXPECT_EQ(log.take(), "Cannot decompress non-valid data\n");
}

} // namespace
} // namespace vyrNet
