/*
 * Ties buffers together in a handle and lets a ShareBridge act between two of them when the active
 * buffer changes or on reinit. Bridges lie in one table for the whole process, keyed by the
 * unordered pair of device types, so one registration serves both directions. The handle and its
 * buffers point at each other, and addBuffer and removeBuffer keep the two sides in step. A pair
 * without a bridge is passed over silently.
 */
#include <vyrData/ShareHandle.h>

#include <vyr/Immortal.h>
#include <vyr/Initializer.h>
#include <vyrData/DeviceBuffer.h>

#include <algorithm>

namespace vyrData {

namespace {

/// The unordered pair of two device types.
struct DevicePair {
    std::int64_t lo = 0;
    std::int64_t hi = 0;

    DevicePair() = default;
    // The smaller type goes to lo: DevicePair(7, 3) and DevicePair(3, 7) both hold 3 and 7, so
    // they compare equal.
    DevicePair(std::int64_t a, std::int64_t b) : lo(std::min(a, b)), hi(std::max(a, b)) {}
    bool operator==(const DevicePair&) const = default;
};

struct DevicePairHash {
    static std::uint32_t hashOf(std::int64_t type) { return vyr::DefaultHashFunctions::hash(type); }

    // The two hashes are put in order before they are combined, so the result depends on their
    // values and not on which type gave which.
    static std::uint32_t hash(const DevicePair& pair) {
        const std::uint32_t a = hashOf(pair.lo);
        const std::uint32_t b = hashOf(pair.hi);
        const std::uint32_t lo = std::min(a, b);
        const std::uint32_t hi = std::max(a, b);
        return vyr::DefaultHashFunctions::combine(lo, hi);
    }

    static bool equal(const DevicePair& a, const DevicePair& b) { return a == b; }
};

using BridgeTable = vyr::HashTable<DevicePair, vyr::ref_ptr<ShareBridge>, DevicePairHash>;

/// Bridges may come from plug-ins, which go down in no order against the static objects; the table never does.
BridgeTable& bridges() {
    static vyr::Immortal<BridgeTable> s_bridges;
    return *s_bridges;
}

ShareBridge* findBridge(const DeviceBuffer* a, const DeviceBuffer* b) {
    const BridgeTable& table = bridges();
    const auto entry = table.find(DevicePair(a->getDevice()->getType(), b->getDevice()->getType()));
    return entry != table.end() ? entry->value.get() : nullptr;
}

void noStartupWork() {}

const vyr::InitializerRegistrator s_startup(&noStartupWork, 0, __FILE__);

} // namespace

ShareHandle* ShareHandle::create(DeviceBuffer* a, DeviceBuffer* b) {
    auto* handle = new ShareHandle;
    handle->addBuffer(a);
    handle->addBuffer(b);
    return handle;
}

// A second registration for the same pair, in either order, replaces the first.
void ShareHandle::registerBridge(vyr::Device::Type a, vyr::Device::Type b, ShareBridge* bridge) {
    BridgeTable& table = bridges();
    const DevicePair key(a, b);
    if (const auto entry = table.find(key); entry != table.end())
        entry->value = bridge;
    else
        table.insert(key, bridge);
}

bool ShareHandle::hasBridge(const DeviceBuffer* a, const DeviceBuffer* b) {
    return findBridge(a, b) != nullptr;
}

void ShareHandle::addBuffer(DeviceBuffer* buffer) {
    m_buffers.push_back(buffer);
    buffer->m_shareHandle = this;
}

void ShareHandle::removeBuffer(DeviceBuffer* buffer) {
    // Clearing the buffer's pointer below may drop the last reference to this handle; this one
    // keeps it alive until the method returns.
    const vyr::ref_ptr<ShareHandle> keep = this;
    const auto found = std::find(m_buffers.begin(), m_buffers.end(), buffer);
    if (found != m_buffers.end())
        m_buffers.erase(found);
    if (m_activeBuffer == buffer)
        m_activeBuffer = nullptr;
    if (buffer->m_shareHandle == this)
        buffer->m_shareHandle = nullptr;
}

// The bridge gets the new buffer first and the one active until now second, before m_activeBuffer
// changes. The first activation has no earlier buffer and calls no bridge.
void ShareHandle::activate(DeviceBuffer* buffer) {
    if (buffer == m_activeBuffer)
        return;
    if (m_activeBuffer)
        if (ShareBridge* bridge = findBridge(buffer, m_activeBuffer))
            bridge->activate(buffer, m_activeBuffer);
    m_activeBuffer = buffer;
}

// Visits each pair once: three buffers give (0, 1), (0, 2) and (1, 2). The order is that of the
// list, so a bridge may get its two devices either way round.
void ShareHandle::reinit() {
    for (std::size_t i = 0; i < m_buffers.size(); ++i)
        for (std::size_t j = i + 1; j < m_buffers.size(); ++j)
            if (ShareBridge* bridge = findBridge(m_buffers[i], m_buffers[j]))
                bridge->reinit(m_buffers[i], m_buffers[j]);
}

} // namespace vyrData
