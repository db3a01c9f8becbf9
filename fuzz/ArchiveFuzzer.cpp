// Reads the input as an archive of samples, links and holders: the first byte chooses the form, even for the binary
// one and odd for XML, and the rest is the archive. The archive is never finished, so that it deletes what it made,
// but those holders that the caller kept a count on.

#include <vyrStream/XMLInputArchive.h>

#include "Quiet.h"
#include "Samples.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// Records beyond these are left unread: the seeds hold a few.
constexpr int MAX_RECORDS = 64;

using Kept = std::vector<vyr::ref_ptr<vyr::fuzz::Holder>>;

void read(vyrStream::InputArchive& archive, Kept& kept) {
    archive.open();
    for (int i = 0; i < MAX_RECORDS && !archive.eof(); ++i) {
        auto* holder = dynamic_cast<vyr::fuzz::Holder*>(archive.readObjectByRef());
        if (holder && holder->isDynamicallyAllocated() && holder->isComplete)
            kept.emplace_back(holder);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    vyr::fuzz::startQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // They outlive the archive, as objects of the caller's would.
    Kept kept;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        if (data[0] % 2 == 0) {
            vyrStream::InputArchive archive(stream);
            read(archive, kept);
        } else {
            vyrStream::XMLInputArchive archive(stream);
            read(archive, kept);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
