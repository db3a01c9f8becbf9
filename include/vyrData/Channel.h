#pragma once

#include <vyr/Export.h>

#include <cstddef>

namespace vyr {
class SyncTag;
}

namespace vyrData {

class AbstractFormat;
class DeviceBuffer;

/// Copies rows from one device buffer to another of the same type, on any devices, in any formats and byte orders.
///
/// Rows go directly when the formats and byte orders agree and one side is on the CPU device; otherwise they pass
/// through host blocks of the channel's own, where they are converted and their bytes swapped. Elements that are not
/// plain are copied through their format, never as bytes. A channel lives on its caller's stack and keeps its blocks
/// between transfers.
///
///     Channel channel(target, source);
///     channel.transfer(0, 0, source->size(), true);
///     channel.postTransfer();
class VYR_EXPORT Channel {
public:
    Channel() = default;

    /// Both must have the same type.
    Channel(DeviceBuffer* target, DeviceBuffer* source);

    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel();

    /// Does not check the types.
    void connect(DeviceBuffer* target, DeviceBuffer* source);

    /// Makes the next transfer go the other way.
    void flip();

    [[nodiscard]] DeviceBuffer* getTargetBuffer() const { return m_target; }
    [[nodiscard]] DeviceBuffer* getSourceBuffer() const { return m_source; }

    /// Starts copying `count` rows from `sourceIndex` on to `targetIndex` on, growing the target when it is too small.
    /// Returns the tag of the device transfer, or null when it blocked or there was nothing to do. Throws, before
    /// touching either buffer, when the byte order must change and the format cannot swap it.
    vyr::SyncTag* transfer(std::size_t targetIndex, std::size_t sourceIndex, std::size_t count, bool blocking);

    /// Completes the copy after the device transfer has finished.
    void postTransfer();

private:
    /// Host memory for elements of one format, which are live for a format that is not plain.
    class Staging {
    public:
        Staging() = default;
        Staging(const Staging&) = delete;
        Staging& operator=(const Staging&) = delete;
        ~Staging() { release(); }

        /// Room for `count` elements of the format, reusing the block when it is large enough.
        void* reserve(const AbstractFormat* format, std::size_t count);
        void release();

    private:
        void* m_block = nullptr;
        std::size_t m_capacity = 0;
        const AbstractFormat* m_format = nullptr;
    };

    /// Swaps the byte order of elements of the buffer's format between this process's and the buffer's device's. The
    /// same swap goes either way.
    void swapFromHost(const DeviceBuffer* buffer, void* elements, std::size_t count) const;

    bool m_inTransfer = false;
    DeviceBuffer* m_target = nullptr;
    DeviceBuffer* m_source = nullptr;
    Staging m_staging;
    Staging m_targetStaging; ///< Between two devices off the CPU in different formats.
    std::size_t m_count = 0;
    std::size_t m_targetIndex = 0;
    bool m_direct = false; ///< The last transfer was complete when it returned.
    bool m_swap = false;   ///< The last transfer converts, so rows in a foreign byte order are swapped.
};

} // namespace vyrData
