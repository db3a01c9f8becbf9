/*
 * Gives each constructed object a number from one shared counter, and saves that number and an
 * enabled flag as attributes ahead of whatever store() adds. Restoring reads the same two
 * attributes before restore() runs, but puts the saved number into m_restoredId, so the object
 * keeps the one it drew at construction.
 */
#include <vyrStream/Serializable.h>

#include <vyr/Fatal.h>
#include <vyrStream/InputArchive.h>
#include <vyrStream/OutputArchive.h>
#include <vyrStream/StorageAgent.h>

#include <atomic>

/// The agent of the abstract base, which is never registered.
class SerializableStorageAgent : public vyrStream::StorageAgent {
public:
    SerializableStorageAgent() : StorageAgent("Serializable") {}

    [[nodiscard]] vyrStream::Serializable* create() override { VYR_ABORT(); }
};

namespace vyrStream {

namespace {

SerializableStorageAgent s_baseAgent;

std::uint32_t nextUniqueId() {
    static constinit std::atomic<std::uint32_t> s_next = 1;
    // The atomic increment alone keeps two threads from drawing the same number. No other data
    // hangs on its order, so relaxed is enough.
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

constinit StorageAgent* Serializable::s_storageAgent = &s_baseAgent;

Serializable::Serializable() : m_uniqueId(nextUniqueId()) {}

// A copy is a new object to the archives and draws a number of its own.
Serializable::Serializable(const Serializable& other)
    : m_flags(other.m_flags), m_uniqueId(nextUniqueId()), m_isEnabled(other.m_isEnabled) {}

Serializable::~Serializable() {
    if (m_archive)
        m_archive->removeObject(this);
}

Serializable& Serializable::operator=(const Serializable& other) {
    m_flags = other.m_flags;
    m_uniqueId = other.m_uniqueId;
    m_restoredId = other.m_restoredId;
    m_isEnabled = other.m_isEnabled;
    return *this;
}

std::string Serializable::getClassName() const {
    return "vyrStream::Serializable";
}

bool Serializable::_save(OutputArchive& archive) const {
    archive.addAttribute("uniqueID", m_uniqueId);
    archive.addAttribute("serializationEnabled", m_isEnabled);
    store(archive);
    return true;
}

void Serializable::_restore(InputArchive& archive) {
    archive.getAttribute("uniqueID", m_restoredId);
    archive.getAttribute("serializationEnabled", m_isEnabled);
    restore(archive);
}

} // namespace vyrStream
