/*
 * Restores objects and the references between them from a stream, mirroring the order in which the
 * output archive writes. open() reads the header and has to come before any object. Each full
 * record creates or fills an object and takes the next number in m_records, by which later records
 * refer back to it; types are numbered likewise in m_types. Until setFinished() is called, the
 * destructor deletes the objects created here that nobody holds.
 */
#include <vyrStream/InputArchive.h>

#include <vyr/Logger.h>
#include <vyr/Referenced.h>
#include <vyr/Version.h>
#include <vyrStream/StorageAgent.h>

#include "vyrStream/Format.h"
#include "vyrStream/StreamBytes.h"

#include <utility>

namespace vyrStream {

namespace {

const char* const BAD_MODE = "Bad storage mode";

// An object without a reference count cannot show that someone holds it, so it passes as
// abandoned.
bool isAbandoned(const Serializable& object) {
    if (!object.isDynamicallyAllocated() || object.isFinished())
        return false;
    const auto* counted = dynamic_cast<const vyr::Referenced*>(&object);
    return !counted || counted->getReferenceCount() == 0;
}

std::string nameOf(const StorageAgent* agent, const char* otherwise) {
    return agent ? agent->getClassName() : otherwise;
}

} // namespace

// Record 0 is a placeholder. Real ids start at 1, and 0 can mean "no record" in earlierId and in
// the result of latestIdOf().
InputArchive::InputArchive(std::istream& stream) : m_stream(stream), m_records(1) {}

// Deleting one object may destroy others, which then take themselves off the list. The flag alone does not make an
// object ours to delete: a copy of a restored object has it too, wherever that copy lives.
//
// What is abandoned is settled beforehand, since a delete handler may keep an object whose count has fallen to 0.
InputArchive::~InputArchive() {
    if (vyr::DeleteHandler* handler = m_isFinished ? nullptr : vyr::Referenced::getDeleteHandler())
        handler->flush();
    for (Record& record : m_records)
        record.isOursToDelete = record.isOursToDelete && !m_isFinished && record.object && isAbandoned(*record.object);

    // The record is copied because a deletion can change m_records through removeObject(). An
    // object restored twice, say as records 3 and 7, has both cleared at 7, so record 3 is null
    // when its turn comes and nothing is deleted twice. Objects that live on are detached as well
    // and keep no pointer to this archive.
    for (std::size_t id = m_records.size() - 1; id > 0; --id) {
        const Record record = m_records[id];
        if (removeObject(record.object) && record.isOursToDelete && !record.object->isFinished())
            delete record.object;
    }
}

void InputArchive::open() {
    Archive::open();
    readArchiveHeader();
}

std::uint64_t InputArchive::getVersion() const {
    return VYR_CALC_VERSION(m_generation, m_major, m_minor, m_patch);
}

void InputArchive::readBuf(void* data, std::uint64_t count) {
    const bool isComplete = getBytes(m_stream, data, count);
    m_isAtEnd = !isComplete && m_stream.eof();
    if (!isComplete)
        fail("Error occurred while reading " + std::to_string(count) + " bytes from the input stream");
    // Counts complete reads only.
    m_numBytesRead += count;
}

// Any byte but 0 gives true, so a stored 2 does too.
void InputArchive::read(bool& value) {
    unsigned char byte = 0;
    readNumber(byte);
    value = byte != 0;
}

void InputArchive::read(std::string& text) {
    unsigned int length = 0;
    read(length);
    // Has to precede the resize, which would allocate whatever a damaged length asks for. A length
    // of 0x40000 still passes, one more throws.
    requireBinaryStringLength(length);
    text.resize(length);
    readBuf(text.data(), length);
}

void InputArchive::read(vyr::Name& name) {
    // Overwrites m_text, the scratch string that class names are read into as well.
    read(m_text);
    name = m_text;
}

bool InputArchive::enter(const char* section) {
    beginSection(section);
    return !eof();
}

template <typename T>
bool InputArchive::take(const char* attribute, T& value) {
    getAttribute(attribute, value);
    return !eof();
}

// A wrong tag throws, but the end of the input returns false, since no tag was read then.
bool InputArchive::takeTag(int expected, const char* complaint) {
    int tag = 0;
    if (take("tag", tag) && tag != expected)
        throw ArchiveException(complaint);
    return !eof();
}

void InputArchive::fail(const std::string& message) const {
    throw ArchiveException(message + "\nTotal number of bytes read: " + std::to_string(getNumBytesRead()));
}

void InputArchive::readArchiveHeader() {
    if (!enter("Archive"))
        return;
    // The byte order has to be known before the magic number, the first header field of several
    // bytes, is read.
    if (getBinaryMode()) {
        char byteOrder = 0;
        if (!take("littleEndian", byteOrder))
            return;
        m_isEndianMatch = byteOrder == LITTLE_ENDIAN_MARK;
        readCompareBitSize();
    }

    std::uint32_t magic = 0;
    if (!eof())
        readHeaderData(magic, m_appName, m_generation, m_major, m_minor, m_patch);
    if (!eof())
        endSection("Archive");
}

void InputArchive::readCompareBitSize() {
    for (const BasicType& type : BASIC_TYPES) {
        unsigned char size = 0;
        read(size);
        if (eof())
            return;
        // A mismatch is only logged, and reading goes on.
        if (size != type.size) {
            VYR_WARNING() << "Size of " << type.name
                          << " in stream differs from current system. The serialization will most certainly fail.";
        }
    }
}

void InputArchive::readHeaderData(std::uint32_t& magic, std::string& appName, std::uint8_t& generation,
                                  std::uint8_t& major, std::uint8_t& minor, std::uint8_t& patch) {
    if (!enter("Version") || !take("magic", magic))
        return;
    // Checked before the remaining fields, so foreign data is refused before any of it is taken
    // for a name or version.
    if (magic != ARCHIVE_MAGIC)
        throw ArchiveException("Invalid archive format (bad magic)");
    if (take("appName", appName) && take("generation", generation) && take("major", major) && take("minor", minor) &&
        take("patch", patch))
        endSection("Version");
}

// If the input ends before the storage mode, both outputs keep their values, which is why callers
// preset them. A null record has no type header and leaves the agent null.
void InputArchive::readObjectHeader(StorageMode& mode, StorageAgent*& agent) {
    int number = 0;
    if (!takeTag(OBJECT_TAG, "Invalid archive format (bad object tag)") || !take("storageMode", number))
        return;
    mode = static_cast<StorageMode>(number);
    if (mode == STORE_BY_VALUE || mode == STORE_BY_REFERENCE)
        readTypeHeader(agent);
    else if (mode != STORE_NULL)
        throw ArchiveException(BAD_MODE);
}

void InputArchive::readTypeHeader(StorageAgent*& agent) {
    int mode = 0;
    if (!enter("TypeHeader") || !takeTag(CLASS_TAG, "Invalid archive format (bad class tag)") ||
        !take("storageMode", mode))
        return;
    if (mode != STORE_BY_VALUE && mode != STORE_BY_REFERENCE)
        throw ArchiveException(BAD_MODE);

    // This mode concerns the type, not the object: by value introduces a type by its name, by
    // reference repeats one already numbered.
    agent = mode == STORE_BY_VALUE ? readNewType() : readKnownType();
    if (!eof())
        endSection("TypeHeader");
}

// The id goes unused, since both sides number the types as they first appear.
StorageAgent* InputArchive::readNewType() {
    if (!take("className", m_text))
        return nullptr;
    StorageAgent* agent = StorageAgent::lookup(m_text);
    if (!agent)
        throw ArchiveException("Unknown class name: " + m_text);

    // The first type lands at index 0, and readKnownType() uses the stored id as that index, so
    // the order of insertion must not change.
    if (std::uint32_t id = 0; take("referenceID", id))
        m_types.push_back(agent);
    return agent;
}

// The name is read just to get past it; the id alone decides. Here the id comes first, the reverse
// of a new type's record.
StorageAgent* InputArchive::readKnownType() {
    std::uint32_t id = 0;
    if (!take("referenceID", id) || !take("className", m_text))
        return nullptr;
    if (id >= m_types.size())
        throw ArchiveException("Bad class id");
    return m_types[id];
}

// Returns false if the input has ended on entering the section. If it ends within the header,
// binary mode also returns false while the other form throws. `target` serves only the message.
bool InputArchive::beginRecord(StorageMode& mode, StorageAgent*& agent, const Serializable* target) {
    requireOpen(*this);
    requireStackForObject();
    if (!enter("Object"))
        return false;

    readObjectHeader(mode, agent);
    if (eof() && !getBinaryMode()) {
        fail("End of file reached while trying to read object header" +
             (target ? ": '" + nameOf(target->getStorageAgent(), "") + "'" : ""));
    }
    return !eof();
}

// A null result stands for a null record as well as for the end of the input.
Serializable* InputArchive::readObjectByRef() {
    StorageMode mode = STORE_NULL;
    StorageAgent* agent = nullptr;
    if (!beginRecord(mode, agent, nullptr))
        return nullptr;

    Serializable* object = nullptr;
    if (mode == STORE_BY_VALUE)
        object = readNewObject(*agent);
    else if (mode == STORE_BY_REFERENCE)
        object = readReference();
    else
        readNull();

    endSection("Object");
    if (eof()) {
        fail("End of file reached while trying to read end section Object, during restore of object: " +
             (object ? object->getClassName() : ""));
    }
    return object;
}

Serializable* InputArchive::readNewObject(StorageAgent& agent) {
    Serializable* object = agent.create();
    object->setDynamicallyAllocated();
    // Tracked before its content is restored, so that a member can refer back to it, as in a
    // cycle, and the destructor can find it if _restore() throws.
    track(*object, &agent, true);
    object->_restore(*this);
    if (eof())
        fail("End of file reached while trying to restore an object: " + agent.getClassName());
    ++m_numObjectsRead;
    return object;
}

Serializable* InputArchive::readReference() {
    std::uint32_t id = 0;
    if (!take("referenceID", id))
        fail("End of file reached while trying to read 'referenceID' during restore of object");
    if (id >= m_records.size())
        throw ArchiveException("Bad object id");

    // The record outlives its object: removeObject() nulls the pointer but keeps the entry, so
    // that later ids stay valid.
    const Record& record = m_records[id];
    if (!record.object) {
        throw ArchiveException("During restore an object was referenced of type (" + nameOf(record.agent, "NoName") +
                               ") that has been deleted");
    }
    return record.object;
}

// The value is discarded. Its form must match the writer's: a single char in binary mode, text
// otherwise.
void InputArchive::readNull() {
    char byte = 0;
    if (!(getBinaryMode() ? take("referenceID", byte) : take("referenceID", m_text)))
        fail("End of file reached while trying to read 'referenceID' during restore of a null pointer object");
}

bool InputArchive::readObjectByVal(Serializable& object) {
    StorageMode mode = STORE_NULL;
    StorageAgent* agent = nullptr;
    if (!beginRecord(mode, agent, &object))
        return false;
    // The caller's object already exists, so neither a null record nor a reference can fill it.
    if (mode != STORE_BY_VALUE)
        throw ArchiveException(BAD_MODE);

    // Takes a number like any full record, which keeps the ids in step with the writer, but does
    // not by itself become ours to delete.
    track(object, agent, false);
    object._restore(*this);
    if (eof())
        fail("End of file reached while trying to restoring an object");

    endSection("Object");
    if (eof())
        return false;
    ++m_numObjectsRead;
    return true;
}

bool InputArchive::readVal(Serializable& object, StorageMode mode) {
    if (mode != STORE_BY_VALUE)
        throw ArchiveException("Invalid storage mode specified for read");
    return readObjectByVal(object);
}

// Gives up the right to delete: the objects now belong to whoever asked for them.
void InputArchive::setFinished() {
    m_isFinished = true;
    for (const Record& record : m_records) {
        if (record.object)
            record.object->setFinished();
    }
}

void InputArchive::track(Serializable& object, const StorageAgent* agent, bool wasCreatedHere) {
    // An object tells only one archive of its destruction, so another that has restored it must let go.
    if (object.m_archive && object.m_archive != this)
        object.m_archive->removeObject(&object);

    // Must be looked up before m_idInArchive is overwritten below. It chains the records of one
    // object, and ownership passes along the chain: an object created here as record 3 and
    // restored again by value as record 7 is still ours to delete.
    const std::uint32_t earlierId = latestIdOf(object);
    object.m_archive = this;
    object.m_idInArchive = static_cast<std::uint32_t>(m_records.size());
    m_records.push_back({&object, agent, earlierId, wasCreatedHere || m_records[earlierId].isOursToDelete});
}

// The number in an object may be left over from another archive, so it counts only if the record
// it names points back to the object.
std::uint32_t InputArchive::latestIdOf(const Serializable& object) const {
    const std::uint32_t id = object.m_idInArchive;
    return id < m_records.size() && m_records[id].object == &object ? id : 0;
}

// Follows earlierId from the latest record down to 0 and clears each one, so a later reference to
// any of these ids throws instead of yielding a dangling pointer. Returns false for null and for
// an object not recorded here.
bool InputArchive::removeObject(Serializable* object) {
    const std::uint32_t latestId = object ? latestIdOf(*object) : 0;
    if (latestId == 0)
        return false;
    for (std::uint32_t id = latestId; id != 0; id = m_records[id].earlierId)
        m_records[id].object = nullptr;
    object->m_archive = nullptr;
    return true;
}

} // namespace vyrStream
