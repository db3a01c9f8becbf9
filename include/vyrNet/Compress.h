#pragma once

#include <vyr/Referenced.h>
#include <vyr/Vector.h>
#include <vyr/ref_ptr.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vyrNet {

/// Deflates and inflates byte blocks in the zlib stream format, with its header and trailer.
///
/// Each call handles one whole block, of at most 4294967295 bytes. Failures give null: a Warning is logged where the
/// block could not be handled, but a corrupt or cut-short stream is refused silently.
class VYR_EXPORT Compress {
public:
    /// The finished result of one call, which the caller holds.
    class VYR_EXPORT Data : public vyr::Referenced {
    public:
        enum Kind : std::uint32_t { COMPRESSED = 1, DECOMPRESSED = 2 };

        [[nodiscard]] Kind getKind() const { return m_kind; }
        [[nodiscard]] const vyr::VectorPOD<std::uint8_t>& getBytes() const { return m_bytes; }
        [[nodiscard]] const std::uint8_t* data() const { return m_bytes.ptr(); }
        [[nodiscard]] std::size_t size() const { return m_bytes.size(); }

        /// Of a compressed block, the input's length divided by its own; 1 for a decompressed one.
        [[nodiscard]] float getRatio() const { return m_ratio; }

    protected:
        ~Data() override = default;

    private:
        friend Compress;

        Data(Kind kind, vyr::VectorPOD<std::uint8_t>&& bytes, float ratio)
            : m_kind(kind), m_bytes(std::move(bytes)), m_ratio(ratio) {}

        Kind m_kind;
        vyr::VectorPOD<std::uint8_t> m_bytes;
        float m_ratio;
    };

    /// At a level from 0 (none) to 9 (smallest), or -1 for the default.
    [[nodiscard]] static vyr::ref_ptr<Data> compress(const void* data, std::uint64_t length, int level);

    [[nodiscard]] static vyr::ref_ptr<Data> decompress(const void* data, std::uint64_t length);

    /// Only a compressed Data; null is refused with a Warning, as a decompressed one is.
    [[nodiscard]] static vyr::ref_ptr<Data> decompress(const Data* data);
};

} // namespace vyrNet
