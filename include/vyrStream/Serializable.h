#pragma once

#include <vyr/Export.h>

#include <cstdint>
#include <string>

namespace vyrStream {

class InputArchive;
class OutputArchive;
class StorageAgent;

/// The base of every object that an archive can hold. Storage shows how to derive from it.
///
/// An archive that has restored an object tracks it until one of the two is destroyed, so they may go in either order.
class VYR_EXPORT Serializable {
public:
    virtual ~Serializable();

    /// Takes over the ids too, so two objects may then share one. The archive that tracks this object stays the same.
    Serializable& operator=(const Serializable& other);

    /// The agent of the object's own class.
    [[nodiscard]] virtual StorageAgent* getStorageAgent() const = 0;

    virtual void store(OutputArchive& archive) const = 0;

    /// Reads what store() wrote, in the same order.
    virtual void restore(InputArchive& archive) = 0;

    [[nodiscard]] virtual std::string getClassName() const;

    /// Keeps an abandoned restore from deleting the object.
    void setFinished() { m_flags |= FINISHED; }
    [[nodiscard]] bool isFinished() const { return m_flags & FINISHED; }

    /// An archive sets this on the objects that it creates.
    void setDynamicallyAllocated() { m_flags |= DYNAMICALLY_ALLOCATED; }
    [[nodiscard]] bool isDynamicallyAllocated() const { return m_flags & DYNAMICALLY_ALLOCATED; }

    /// Counts the objects that this process has constructed, from 1.
    [[nodiscard]] std::uint32_t getUniqueID() const { return m_uniqueId; }

    /// The unique id that the object had when it was stored; 0 unless it has been restored.
    [[nodiscard]] std::uint32_t getRestoredID() const { return m_restoredId; }

    /// A disabled object is written as a null pointer by reference, and not at all by value.
    void setEnableSerialization(bool enable) { m_isEnabled = enable; }
    [[nodiscard]] bool getEnableSerialization() const { return m_isEnabled; }

    /// The archive that is told when the object is destroyed.
    void setArchive(InputArchive* archive) { m_archive = archive; }
    [[nodiscard]] InputArchive* getArchive() const { return m_archive; }

    // For the archives: the state of this class, and then store() or restore().
    bool _save(OutputArchive& archive) const;
    void _restore(InputArchive& archive);

protected:
    Serializable();

    /// A copy has a unique id of its own, and has not been restored.
    Serializable(const Serializable& other);

private:
    friend InputArchive;

    enum Flag : std::uint32_t { FINISHED = 1, DYNAMICALLY_ALLOCATED = 2 };

    static StorageAgent* s_storageAgent;

    InputArchive* m_archive = nullptr;
    std::uint32_t m_idInArchive = 0; ///< Of its latest record, which spares the archive a search.
    std::uint32_t m_flags = 0;
    std::uint32_t m_uniqueId;
    std::uint32_t m_restoredId = 0;
    bool m_isEnabled = true;
};

} // namespace vyrStream
