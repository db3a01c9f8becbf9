#include <vyr/Logger.h>
#include <vyrNet/Compress.h>

// The input is never written to.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace vyrNet {

namespace {

using Bytes = vyr::VectorPOD<std::uint8_t>;

constexpr std::uint64_t MAX_LENGTH = std::numeric_limits<uInt>::max();
constexpr std::size_t MIN_OUTPUT = 16384;

/// Ends the stream however the call ends.
class Stream {
public:
    using End = int (*)(z_streamp);

    explicit Stream(End end) : m_end(end) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (m_isOpen)
            m_end(&m_stream);
    }

    /// The result of the zlib init call, which must have been given this stream.
    bool opened(int result) {
        m_isOpen = result == Z_OK;
        return m_isOpen;
    }

    void setInput(const void* data, std::uint64_t length) {
        m_stream.next_in = static_cast<const Bytef*>(data);
        m_stream.avail_in = static_cast<uInt>(length);
    }

    /// The output window is the spare room of the bytes, which grow to twice their size when they have none.
    void prepareOutput(Bytes& bytes) {
        const std::size_t produced = m_stream.total_out;
        if (produced == bytes.size()) {
            bytes.reserveAtLeast(std::max(2 * produced, MIN_OUTPUT));
            bytes.resize(std::min<std::size_t>(bytes.capacity(), produced + MAX_LENGTH));
        }
        m_stream.next_out = bytes.ptr() + produced;
        m_stream.avail_out = static_cast<uInt>(bytes.size() - produced);
    }

    [[nodiscard]] z_stream* get() { return &m_stream; }
    [[nodiscard]] bool isOutputFull() const { return m_stream.avail_out == 0; }
    [[nodiscard]] std::size_t totalOut() const { return m_stream.total_out; }

private:
    z_stream m_stream{};
    End m_end;
    bool m_isOpen = false;
};

bool fitsOneCall(std::uint64_t length, const char* action) {
    if (length <= MAX_LENGTH)
        return true;
    VYR_WARNING() << "Cannot " << action << " more than " << MAX_LENGTH << " bytes at once";
    return false;
}

} // namespace

vyr::ref_ptr<Compress::Data> Compress::compress(const void* data, std::uint64_t length, int level) {
    if (!fitsOneCall(length, "compress"))
        return nullptr;
    Stream stream(deflateEnd);
    if (!stream.opened(deflateInit(stream.get(), level))) {
        VYR_WARNING() << "Problem initializing data for compression";
        return nullptr;
    }
    stream.setInput(data, length);

    // The bound is enough for one call, so the loop is only for safety.
    Bytes bytes;
    bytes.resize(deflateBound(stream.get(), static_cast<uLong>(length)));
    int result = Z_OK;
    do {
        stream.prepareOutput(bytes);
        result = deflate(stream.get(), Z_FINISH);
    } while (result == Z_OK || (result == Z_BUF_ERROR && stream.isOutputFull()));
    if (result != Z_STREAM_END) {
        VYR_WARNING() << "Error during deflate: " << result;
        return nullptr;
    }

    bytes.resize(stream.totalOut());
    const float ratio = static_cast<float>(length) / static_cast<float>(bytes.size());
    return new Data(Data::COMPRESSED, std::move(bytes), ratio);
}

vyr::ref_ptr<Compress::Data> Compress::decompress(const void* data, std::uint64_t length) {
    if (!fitsOneCall(length, "decompress"))
        return nullptr;
    Stream stream(inflateEnd);
    if (!stream.opened(inflateInit(stream.get()))) {
        VYR_WARNING() << "Problem initializing data for compression";
        return nullptr;
    }
    Bytes bytes;
    if (length == 0)
        return new Data(Data::DECOMPRESSED, std::move(bytes), 1.0f);
    stream.setInput(data, length);

    // A stream cut short stops making progress while output room is left.
    int result = Z_OK;
    do {
        stream.prepareOutput(bytes);
        result = inflate(stream.get(), Z_NO_FLUSH);
    } while ((result == Z_OK || result == Z_BUF_ERROR) && stream.isOutputFull());
    if (result != Z_STREAM_END)
        return nullptr;

    bytes.resize(stream.totalOut());
    return new Data(Data::DECOMPRESSED, std::move(bytes), 1.0f);
}

vyr::ref_ptr<Compress::Data> Compress::decompress(const Data* data) {
    if (!data) {
        VYR_WARNING() << "Cannot decompress non-valid data";
        return nullptr;
    }
    if (data->getKind() == Data::DECOMPRESSED) {
        VYR_WARNING() << "Cannot decompress already decompressed data";
        return nullptr;
    }
    return decompress(data->data(), data->size());
}

} // namespace vyrNet
