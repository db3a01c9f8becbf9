#pragma once

#include <vyr/Vector.h>
#include <vyrStream/Archive.h>
#include <vyrStream/ArchiveException.h>
#include <vyrStream/ArchiveValue.h>
#include <vyrStream/Serializable.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace vyrStream {

/// Reads what an OutputArchive wrote, in the same order. Bad or missing bytes are an ArchiveException.
///
///     InputArchive archive(file);
///     archive.open();
///     vyr::ref_ptr<Scene> scene = dynamic_cast<Scene*>(archive.readObjectByRef());
///     archive >> in("time", time);
///     archive.setFinished();
///
/// The caller owns the stream, and from setFinished() on the objects too. An archive that is destroyed before that
/// deletes the objects it created, last first, except those that are finished or held by a counted reference. So an
/// object that takes another into sole ownership in its restore() calls setFinished() on that one.
///
/// A damaged id makes a reference lead to some other earlier object. Before restore() keeps a counted reference, it
/// should see that the object isDynamicallyAllocated() and is not one that is still being restored: the archive can
/// neither undo a cycle of references, nor keep one from deleting an object that was restored by value.
class VYR_EXPORT InputArchive : public Archive {
public:
    /// A setting that objects may consult in their restore(). The archive only keeps it.
    enum RestoreMode : int { RESTORE_DEFAULT = 1 };

    explicit InputArchive(std::istream& stream);
    InputArchive(const InputArchive&) = delete;
    InputArchive& operator=(const InputArchive&) = delete;
    ~InputArchive() override;

    /// Reads the header. Objects can be read from here on.
    void open();

    virtual void read(double& value) { readNumber(value); }
    virtual void read(float& value) { readNumber(value); }
    virtual void read(std::int64_t& value) { readNumber(value); }
    virtual void read(std::uint64_t& value) { readNumber(value); }
    virtual void read(std::string& text);
    virtual void read(int& value) { readNumber(value); }
    virtual void read(unsigned int& value) { readNumber(value); }
    virtual void read(unsigned short& value) { readNumber(value); }
    virtual void read(short& value) { readNumber(value); }
    virtual void read(unsigned char& value) { readNumber(value); }
    virtual void read(signed char& value) { readNumber(value); }
    virtual void read(bool& value);
    virtual void read(char& value) { readNumber(value); }

    void read(vyr::VyrString& text) { read(static_cast<std::string&>(text)); }
    void read(vyr::Name& name);

    template <CompoundValue T>
    void read(T& value) {
        for (std::size_t i = 0; i < detail::NUM_COMPONENTS<T>; ++i)
            read(detail::component(value, i));
    }

    virtual void beginSection(const char* /*name*/) {}
    virtual void endSection(const char* /*name*/) {}

    virtual void getAttribute(const char* /*name*/, signed char& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, unsigned char& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, int& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, unsigned int& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, std::uint64_t& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, unsigned short& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, char& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, std::string& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, bool& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, float& value) { read(value); }
    virtual void getAttribute(const char* /*name*/, double& value) { read(value); }

    /// Bytes as they are in the stream.
    void readBuf(void* data, std::uint64_t count);

    /// A new object for a full record, an earlier one for a reference, or null. Within a cycle the earlier one is still
    /// being restored. Null with eof() set means that an XML archive has no more records.
    ///
    /// The input chooses the class, so convert the result with dynamic_cast.
    Serializable* readObjectByRef();

    /// Restores a full record into the object, whichever class the record names. False at the end of an XML archive.
    bool readObjectByVal(Serializable& object);

    /// The same, for STORE_BY_VALUE. Other modes are refused.
    bool readVal(Serializable& object, StorageMode mode);

    /// Declares the restore complete, which hands the objects over to the caller.
    void setFinished();

    // What the writer passed to open().
    [[nodiscard]] std::string getAppName() const { return m_appName; }
    [[nodiscard]] std::uint8_t getGenerationVersion() const { return m_generation; }
    [[nodiscard]] std::uint8_t getMajorVersion() const { return m_major; }
    [[nodiscard]] std::uint8_t getMinorVersion() const { return m_minor; }
    [[nodiscard]] std::uint8_t getPatchVersion() const { return m_patch; }

    /// The four numbers as VYR_CALC_VERSION packs them.
    [[nodiscard]] std::uint64_t getVersion() const;

    [[nodiscard]] int getNumObjectsRead() const { return m_numObjectsRead; }

    /// False when the writer had the other byte order. The typed reads make up for that.
    [[nodiscard]] bool getEndianMatch() const { return m_isEndianMatch; }

    [[nodiscard]] bool eof() const { return m_isAtEnd; }

    void setRestoreMode(RestoreMode mode) { m_restoreMode = mode; }
    [[nodiscard]] RestoreMode getRestoreMode() const { return m_restoreMode; }

    [[nodiscard]] std::istream& getStream() const { return m_stream; }

protected:
    virtual void readArchiveHeader();
    virtual void readObjectHeader(StorageMode& mode, StorageAgent*& agent);
    virtual void readTypeHeader(StorageAgent*& agent);
    [[nodiscard]] virtual std::uint64_t getNumBytesRead() const { return m_numBytesRead; }

    /// Warns of each basic type that had another size on the writer's machine.
    void readCompareBitSize();

    void readHeaderData(std::uint32_t& magic, std::string& appName, std::uint8_t& generation, std::uint8_t& major,
                        std::uint8_t& minor, std::uint8_t& patch);

    void eof(bool isAtEnd) { m_isAtEnd = isAtEnd; }

    /// Stops tracking the object. False if it was not tracked.
    bool removeObject(Serializable* object);

private:
    friend Serializable;

    /// What is left of a full record. Its place in the list is its id, and 0 stands for none.
    struct Record {
        Serializable* object = nullptr; ///< Null once it has been destroyed.
        const StorageAgent* agent = nullptr;
        std::uint32_t earlierId = 0; ///< Of the previous record that was restored into the same object.
        bool isOursToDelete = false; ///< Should the restore be abandoned.
    };

    template <typename T>
    void readNumber(T& value) {
        std::array<std::byte, sizeof(T)> bytes;
        readBuf(bytes.data(), bytes.size());
        if (!m_isEndianMatch)
            std::reverse(bytes.begin(), bytes.end());
        value = std::bit_cast<T>(bytes);
    }

    // These are false when the input has ended.
    bool enter(const char* section);
    template <typename T>
    bool take(const char* attribute, T& value);
    bool takeTag(int expected, const char* complaint);
    bool beginRecord(StorageMode& mode, StorageAgent*& agent, const Serializable* target);

    StorageAgent* readNewType();
    StorageAgent* readKnownType();
    Serializable* readNewObject(StorageAgent& agent);
    Serializable* readReference();
    void readNull();

    void track(Serializable& object, const StorageAgent* agent, bool wasCreatedHere);
    [[nodiscard]] std::uint32_t latestIdOf(const Serializable& object) const;
    [[noreturn]] void fail(const std::string& message) const;

    std::istream& m_stream;
    vyr::Vector<Record> m_records;
    vyr::Vector<StorageAgent*> m_types;
    std::string m_appName;
    std::string m_text; ///< Saves an allocation for the class name in each record.
    std::uint8_t m_generation = 0;
    std::uint8_t m_major = 0;
    std::uint8_t m_minor = 0;
    std::uint8_t m_patch = 0;
    std::uint64_t m_numBytesRead = 0;
    int m_numObjectsRead = 0;
    RestoreMode m_restoreMode = RESTORE_DEFAULT;
    bool m_isFinished = false;
    bool m_isEndianMatch = true;
    bool m_isAtEnd = false;
};

/// Where to read a value to, and the name of its section. in() makes one.
template <typename T>
struct InputVal {
    const char* name; ///< Not copied.
    T* target;
};

/// Names a value for reading: `archive >> in("mass", m_mass);`.
template <ArchiveValue T>
[[nodiscard]] InputVal<T> in(const char* name, T& target) {
    return {name, &target};
}

template <ArchiveValue T>
InputArchive& operator>>(InputArchive& archive, InputVal<T> named) {
    archive.beginSection(named.name);
    archive.read(*named.target);
    archive.endSection(named.name);
    return archive;
}

} // namespace vyrStream
