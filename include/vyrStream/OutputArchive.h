#pragma once

#include <vyr/HashTable.h>
#include <vyrStream/Archive.h>
#include <vyrStream/ArchiveException.h>
#include <vyrStream/ArchiveValue.h>
#include <vyrStream/Serializable.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

namespace vyrStream {

/// Writes objects and values to a stream as little-endian bytes, for InputArchive to read.
///
///     OutputArchive archive(file);
///     archive.open("Editor", 1, 0, 0, 0);
///     archive.writeObjectByRef(scene);
///     archive << out("time", time);
///     archive.close();
///
/// The caller owns the stream, and flushes it. A stream that fails is an Error; whatever the archive refuses is an
/// ArchiveException. Sections and names leave no trace in the bytes: they are there for XMLOutputArchive.
class VYR_EXPORT OutputArchive : public Archive {
public:
    explicit OutputArchive(std::ostream& stream);
    OutputArchive(const OutputArchive&) = delete;
    OutputArchive& operator=(const OutputArchive&) = delete;
    ~OutputArchive() override;

    /// Writes the header, with the name and version of the application. Objects can be written from here on.
    void open(const std::string& appName, std::uint8_t generation, std::uint8_t major, std::uint8_t minor,
              std::uint8_t patch);

    // The binary format takes strings of up to 262144 bytes.
    virtual void write(const vyr::Name& name) { write(name.c_str()); }
    virtual void write(const vyr::VyrString& text) { write(static_cast<const std::string&>(text)); }
    virtual void write(const std::string& text);

    /// Null counts as the empty text.
    void write(const char* text) { write(m_text.assign(text ? text : "")); }

    virtual void write(double value) { writeNumber(value); }
    virtual void write(float value) { writeNumber(value); }
    virtual void write(std::uint64_t value) { writeNumber(value); }
    virtual void write(std::int64_t value) { writeNumber(value); }
    virtual void write(unsigned int value) { writeNumber(value); }
    virtual void write(int value) { writeNumber(value); }
    virtual void write(unsigned short value) { writeNumber(value); }
    virtual void write(short value) { writeNumber(value); }
    virtual void write(signed char value) { writeNumber(value); }
    virtual void write(unsigned char value) { writeNumber(value); }
    virtual void write(bool value) { writeNumber(value); }
    virtual void write(char value) { writeNumber(value); }

    template <CompoundValue T>
    void write(const T& value) {
        for (std::size_t i = 0; i < detail::NUM_COMPONENTS<T>; ++i)
            write(detail::component(value, i));
    }

    virtual void addAttribute(const char* /*name*/, double value) { write(value); }
    virtual void addAttribute(const char* /*name*/, float value) { write(value); }
    virtual void addAttribute(const char* /*name*/, std::uint64_t value) { write(value); }
    virtual void addAttribute(const char* /*name*/, unsigned int value) { write(value); }
    virtual void addAttribute(const char* /*name*/, int value) { write(value); }
    virtual void addAttribute(const char* /*name*/, unsigned short value) { write(value); }
    virtual void addAttribute(const char* /*name*/, unsigned char value) { write(value); }
    virtual void addAttribute(const char* /*name*/, signed char value) { write(value); }
    virtual void addAttribute(const char* /*name*/, char value) { write(value); }
    virtual void addAttribute(const char* /*name*/, const char* value) { write(value); }
    virtual void addAttribute(const char* /*name*/, bool value) { write(value); }

    virtual void beginSection(const char* /*name*/) {}
    virtual void endSection(const char* /*name*/) {}

    /// Writes the object in full the first time, and as a reference to that record afterwards. It may be null.
    ///
    /// Objects are known by their address, so one that has been written must outlive the writing of the rest.
    virtual void writeObjectByRef(const Serializable* object);

    /// Writes the object in full, for a reader that has one to restore it into. Later references lead to this record.
    virtual void writeObjectByVal(const Serializable& object);

    // One of the two above. STORE_NULL is an Error, and a null pointer by value writes nothing.
    void write(const Serializable& object, StorageMode mode) { write(&object, mode); }
    void write(const Serializable* object, StorageMode mode);

    [[nodiscard]] int getNumObjectsWritten() const { return m_numObjectsWritten; }
    [[nodiscard]] int getNumObjectsSkipped() const { return m_numObjectsSkipped; }

    /// Whether the bytes are in this machine's order, which they always are.
    [[nodiscard]] bool getEndianMatch() const { return true; }

    [[nodiscard]] std::ostream& getStream() { return m_stream; }

protected:
    virtual void writeBuf(const void* data, std::uint64_t count);
    virtual void writeHeaderData(unsigned int magic, const std::string& appName, std::uint8_t generation,
                                 std::uint8_t major, std::uint8_t minor, std::uint8_t patch);
    virtual void writeArchiveHeader(const std::string& appName, std::uint8_t generation, std::uint8_t major,
                                    std::uint8_t minor, std::uint8_t patch);
    virtual void writeObjectHeader(StorageMode mode, StorageAgent* agent);
    virtual void writeTypeHeader(StorageAgent* agent);

    /// The sizes of the basic types on this machine.
    void writeBitSize();

private:
    /// Keeps objects that are neighbours in memory near each other in a table, whose prime size spreads them well
    /// enough.
    struct AddressHash : vyr::DefaultHashFunctions {
        static std::uint32_t hash(const void* address) {
            return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) / alignof(std::max_align_t));
        }
    };

    template <typename T>
    void writeNumber(T value) {
        writeBuf(&value, sizeof(value));
    }

    void writeNullRecord();
    void writeReferenceRecord(std::uint32_t id, StorageAgent* agent);
    void writeFullRecord(const Serializable& object, StorageAgent* agent);

    std::ostream& m_stream;
    vyr::HashTable<const void*, std::uint32_t, AddressHash> m_objectIds;
    vyr::HashTable<const void*, std::uint32_t, AddressHash> m_typeIds;
    std::uint32_t m_lastObjectId = 0;
    int m_numObjectsWritten = 0;
    int m_numObjectsSkipped = 0;
    std::string m_text; ///< Saves an allocation for the class name in each record.
};

/// A value and the name of its section. out() makes one.
template <typename T>
struct OutputVal {
    const char* name; ///< Not copied.
    T value;
    StorageMode mode = STORE_BY_VALUE;
};

/// Names a value for writing: `archive << out("mass", m_mass);`. The ends of a range are put in order.
template <ArchiveValue T>
[[nodiscard]] OutputVal<T> out(const char* name, T value) {
    if constexpr (std::same_as<T, vyr::Range<double>>) {
        if (value.upper() < value.lower())
            std::swap(value.lower(), value.upper());
    }
    return {name, std::move(value)};
}

/// Writes the value in a section of its own, which suits every kind of archive.
template <ArchiveValue T>
OutputArchive& operator<<(OutputArchive& archive, const OutputVal<T>& named) {
    archive.beginSection(named.name);
    archive.write(named.value);
    archive.endSection(named.name);
    return archive;
}

} // namespace vyrStream
