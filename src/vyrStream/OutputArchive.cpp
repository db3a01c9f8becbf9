/*
 * Writes objects so that the input archive can rebuild them along with their shared references.
 * open() writes the header and has to come first. An object passed by reference gets a full record
 * the first time and later a short one holding its number, and type headers are shortened in the
 * same way. m_objectIds and m_typeIds keep these numbers, and the order of sections and attributes
 * is a contract with the reader.
 */
#include <vyrStream/OutputArchive.h>

#include <vyr/Logger.h>
#include <vyrStream/StorageAgent.h>

#include "vyrStream/Format.h"
#include "vyrStream/StreamBytes.h"

namespace vyrStream {

namespace {

[[gnu::cold]] void reportFailedWrite(std::uint64_t count) {
    VYR_ERROR() << "Error writing " << count << " bytes ";
}

} // namespace

OutputArchive::OutputArchive(std::ostream& stream) : m_stream(stream) {}

OutputArchive::~OutputArchive() = default;

void OutputArchive::open(const std::string& appName, std::uint8_t generation, std::uint8_t major, std::uint8_t minor,
                         std::uint8_t patch) {
    Archive::open();
    writeArchiveHeader(appName, generation, major, minor, patch);
}

void OutputArchive::write(const std::string& text) {
    // Precedes the cast, which could otherwise cut a huge length short. The reader applies the
    // same limit, so a string accepted here is accepted there.
    requireBinaryStringLength(text.size());
    write(static_cast<unsigned int>(text.size()));
    writeBuf(text.data(), text.size());
}

// A null object leaves a null record by reference, but nothing at all by value. An unknown mode is
// logged, not thrown.
void OutputArchive::write(const Serializable* object, StorageMode mode) {
    if (mode == STORE_BY_REFERENCE)
        writeObjectByRef(object);
    else if (mode != STORE_BY_VALUE)
        VYR_ERROR() << "Invalid storage mode";
    else if (object)
        writeObjectByVal(*object);
}

void OutputArchive::writeObjectByRef(const Serializable* object) {
    requireOpen(*this);
    // An object that opts out becomes a null record, so the reader still finds a record in its
    // place.
    if (!object || !object->getEnableSerialization())
        return writeNullRecord();

    StorageAgent* agent = object->getStorageAgent();
    if (!agent) {
        throw ArchiveException("Exception in: " __FILE__ "(" + std::to_string(__LINE__) +
                               ":  Class missing storage agent.\n"
                               " Probably due to missing definition of: Storage<CLASS>");
    }

    // Objects are recognised by address. One that has been written must stay alive while the
    // archive is in use, or a new object at the same address would be written as a reference to
    // the old one.
    if (const auto known = m_objectIds.find(object); known != m_objectIds.end())
        writeReferenceRecord(known->value, agent);
    else
        writeFullRecord(*object, agent);
}

void OutputArchive::writeObjectByVal(const Serializable& object) {
    // Unlike the by-reference form, this leaves no trace of an object that opts out.
    if (!object.getEnableSerialization())
        return;
    requireOpen(*this);

    StorageAgent* agent = object.getStorageAgent();
    if (!agent) {
        throw ArchiveException("Unable to get StorageAgent for a referenced object: '" + object.getClassName() +
                               "', probably missing to declare a Storage for this class");
    }
    writeFullRecord(object, agent);
}

void OutputArchive::writeNullRecord() {
    beginSection("Object");
    writeObjectHeader(STORE_NULL, nullptr);
    // The reader's readNull() makes the same distinction, so the two must change together.
    if (getBinaryMode())
        addAttribute("referenceID", '\0');
    else
        addAttribute("referenceID", "null");
    endSection("Object");
}

void OutputArchive::writeReferenceRecord(std::uint32_t id, StorageAgent* agent) {
    beginSection("Object");
    writeObjectHeader(STORE_BY_REFERENCE, agent);
    addAttribute("referenceID", id);
    endSection("Object");
}

// A reader numbers the full records as it meets them, so each takes a new id, also for an object that has had one.
void OutputArchive::writeFullRecord(const Serializable& object, StorageAgent* agent) {
    requireStackForObject();
    beginSection("Object");
    writeObjectHeader(STORE_BY_VALUE, agent);
    // Numbered before it is saved, so that a cycle leading back here finds the id and writes a
    // reference instead of recursing without end. The number is used up even if _save() returns
    // false.
    m_objectIds.insert(&object, ++m_lastObjectId);
    // The result only picks the counter; the section is closed either way.
    ++(object._save(*this) ? m_numObjectsWritten : m_numObjectsSkipped);
    endSection("Object");
}

// A failed write is logged and does not throw, so callers are not told of it.
void OutputArchive::writeBuf(const void* data, std::uint64_t count) {
    if (!putBytes(m_stream, data, count))
        reportFailedWrite(count);
}

void OutputArchive::writeArchiveHeader(const std::string& appName, std::uint8_t generation, std::uint8_t major,
                                       std::uint8_t minor, std::uint8_t patch) {
    beginSection("Archive");
    // The mark and the sizes are single bytes, readable in any byte order, and so go before the
    // magic number.
    if (getBinaryMode()) {
        addAttribute("littleEndian", LITTLE_ENDIAN_MARK);
        writeBitSize();
    }
    writeHeaderData(ARCHIVE_MAGIC, appName, generation, major, minor, patch);
    endSection("Archive");
}

void OutputArchive::writeBitSize() {
    for (const BasicType& type : BASIC_TYPES)
        write(type.size);
}

void OutputArchive::writeHeaderData(unsigned int magic, const std::string& appName, std::uint8_t generation,
                                    std::uint8_t major, std::uint8_t minor, std::uint8_t patch) {
    beginSection("Version");
    addAttribute("magic", magic);
    addAttribute("appName", appName.c_str());
    addAttribute("generation", generation);
    addAttribute("major", major);
    addAttribute("minor", minor);
    addAttribute("patch", patch);
    endSection("Version");
}

void OutputArchive::writeObjectHeader(StorageMode mode, StorageAgent* agent) {
    addAttribute("tag", OBJECT_TAG);
    addAttribute("storageMode", static_cast<int>(mode));
    // `agent` may be null for a null record only, since the type header uses it.
    if (mode != STORE_NULL)
        writeTypeHeader(agent);
}

void OutputArchive::writeTypeHeader(StorageAgent* agent) {
    beginSection("TypeHeader");
    addAttribute("tag", CLASS_TAG);
    if (const auto known = m_typeIds.find(agent); known != m_typeIds.end()) {
        addAttribute("storageMode", static_cast<int>(STORE_BY_REFERENCE));
        addAttribute("referenceID", known->value);
        addAttribute("className", agent->getClassName().c_str());
    } else {
        // The size before the insertion is the next free number: 0 for the first type, 1 for the
        // second. The reader arrives at the same numbers by appending to its list.
        const auto id = static_cast<std::uint32_t>(m_typeIds.size());
        m_typeIds.insert(agent, id);
        addAttribute("storageMode", static_cast<int>(STORE_BY_VALUE));
        addAttribute("className", agent->getClassName().c_str());
        addAttribute("referenceID", id);
    }
    endSection("TypeHeader");
}

} // namespace vyrStream
