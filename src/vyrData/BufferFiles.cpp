/*
 * Loads Buffers from XML elements and saves them again, with the rows kept apart in a binary dump.
 * When loading, the attributes are applied first and the dump is read into the finished Buffer;
 * when saving, the dump is written first, and the element is appended once that has worked. A dump
 * has no header, so the number of rows and the format must be the same on both sides. Dumps live
 * in one subfolder next to the document, and names leading out of it are refused in both
 * directions.
 */
#include <vyrData/Buffer.h>

#include <vyr/Logger.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrIO/FileSystem.h>

#include "vyr/object/Descriptions.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace vyrData {

using vyr::TiXmlElement;
using vyr::VyrString;
using vyrIO::FileSystem;

namespace {

const vyr::XmlLoaderRegistrator s_loader("Buffer", &Buffer::load);

constexpr const char* DUMP_FOLDER = "buffers";
constexpr const char* DUMP_EXTENSION = ".vyrBuffer";

// Both slashes count on each platform, so a name is judged the same wherever the document is
// loaded.
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

/// Whether a relative name stays in its folder: it has no root and no "..".
bool staysInside(std::string_view name) {
    if (name.empty() || isSeparator(name.front()))
        return false;
    // Each round looks at one part between separators. "a/../b" gives "a" and then "..", which is
    // refused, while "a..b" passes because it is a single part that merely contains dots.
    while (!name.empty()) {
        const std::size_t end = std::find_if(name.begin(), name.end(), isSeparator) - name.begin();
        if (name.substr(0, end) == "..")
            return false;
        // Drops the part and its separator. The last part has no separator, so the length is
        // capped: for "ab", end is 2 and min(3, 2) removes just what is left.
        name.remove_prefix(std::min(end + 1, name.size()));
    }
    return true;
}

/// The folder of the element's document; the current one for a name without a folder.
VyrString folderOf(const TiXmlElement* element) {
    const VyrString document = vyr::fileOf(element);
    const auto last = std::find_if(document.rbegin(), document.rend(), isSeparator);
    // base() of the reverse iterator points one past the separator, and the step back leaves the
    // separator out: "a/b.xml" gives "a". A document in the root gives an empty folder, to which
    // dumpFolderIn adds the separator again.
    return last == document.rend() ? VyrString(".") : VyrString(document.begin(), last.base() - 1);
}

VyrString dumpFolderIn(const VyrString& folder) {
    return folder + FileSystem::PATH_SEPARATOR + DUMP_FOLDER;
}

} // namespace

Buffer* Buffer::load(TiXmlElement* element, vyr::Device* /*device*/) {
    const char* name = vyr::requireAttribute(element, "name", "Buffer does not have a name");
    const AbstractFormat* format = vyrData::getFormat(element, nullptr);
    if (!format)
        VYR_XML_ERROR(element, "Buffer '%s' names no type", name);
    // The ref_ptr holds the Buffer while configure runs, so that it is freed should configure
    // throw. After that, release hands the bare pointer to the caller.
    vyr::ref_ptr<Buffer> buffer = new Buffer(vyr::Name(name), format, nullptr);
    buffer->configure(element);
    return buffer.release();
}

// Attributes that are absent leave the current settings as they are.
void Buffer::configure(TiXmlElement* element) {
    if (const char* name = element->Attribute("name"))
        setName(name);
    // Comes before the dump is read, because readBinaryDump takes the number of rows to expect
    // from the Buffer.
    if (const char* expression = element->Attribute("numElements"))
        m_numElements->setExpression(expression);
    if (const char* data = element->Attribute("data")) {
        if (!staysInside(data))
            VYR_XML_ERROR(element, "%s: The dump '%s' is not inside the folder '%s'", getPath().c_str(), data,
                          DUMP_FOLDER);
        readBinaryDump(dumpFolderIn(folderOf(element)) + FileSystem::PATH_SEPARATOR + data);
    }
    for (TiXmlElement* child : vyr::ChildElements(element, "Value")) {
        const char* instance = child->Attribute("instance");
        const std::string_view which = instance ? instance : "";
        if (which != "numElements" && which != "capacity")
            VYR_XML_ERROR(child, "%s: Unknown value instance '%s'", getPath().c_str(), instance ? instance : "");
        (which == "numElements" ? m_numElements : m_capacityValue)->configure(child);
    }
}

void Buffer::snapshot(vyr::TiXmlNode* parent, const VyrString& folder) const {
    const VyrString data = getPath() + DUMP_EXTENSION;
    const bool withRows = !m_format->holdsAddresses();
    if (!withRows) {
        VYR_WARNING() << getPath() << ": The rows of " << m_format->fullName()
                      << " hold addresses, so the snapshot leaves them out";
    } else {
        if (!staysInside(data)) {
            VYR_ERROR() << getPath() << ": The name of its dump would lead out of the folder '" << DUMP_FOLDER << "'";
            return;
        }
        const VyrString dumpFolder = dumpFolderIn(folder);
        if (!FileSystem::exists(dumpFolder) && !FileSystem::mkdir(dumpFolder)) {
            VYR_ERROR() << getPath() << ": Can not create the folder '" << dumpFolder << "' for its dump";
            return;
        }
        if (!writeBinaryDump(dumpFolder + FileSystem::PATH_SEPARATOR + data))
            return;
    }
    TiXmlElement* element = vyr::appendElement(parent, "Buffer");
    element->SetAttribute("instance", getName().c_str());
    element->SetAttribute("type", m_type->getName().c_str());
    element->SetAttribute("format", m_format->getName().c_str());
    // Stored as a plain number and not as the expression it came from, so that it matches the rows
    // in the dump.
    element->SetAttribute("numElements", std::to_string(m_size).c_str());
    // Without this attribute configure skips the dump.
    if (withRows)
        element->SetAttribute("data", data.c_str());
}

bool Buffer::writeBinaryDump(const VyrString& file) const {
    CpuBuffer* cpu = getCpuBuffer();
    // The newest rows may lie on another device, so the CPU copy has to catch up before its bytes
    // are written.
    cpu->update();
    const auto bytes = static_cast<std::streamsize>(m_size * m_format->getSize());
    std::ofstream stream(file.c_str(), std::ios::binary | std::ios::trunc);
    if (stream && bytes > 0)
        stream.write(static_cast<const char*>(cpu->ptr()), bytes);
    // Closing flushes what is still buffered, and a full disk may show only then. The stream is
    // therefore tested after this step.
    stream.close();
    if (stream)
        return true;
    VYR_ERROR() << getPath() << ": Can not write its dump '" << file << "'";
    // A partly written dump must not stay behind, where it could be taken for a whole one.
    std::remove(file.c_str());
    return false;
}

bool Buffer::readBinaryDump(const VyrString& file) {
    if (m_format->holdsAddresses()) {
        VYR_ERROR() << getPath() << ": The rows of " << m_format->fullName()
                    << " hold addresses, and can not be read from the dump '" << file << "'";
        return false;
    }
    // 100 rows of 16 bytes ask for 1600 bytes. A shorter file makes the read fail, while bytes
    // beyond that are ignored. The rows go to a temporary vector first, so a failure leaves the
    // Buffer untouched.
    const std::size_t bytes = m_size * m_format->getSize();
    std::vector<char> rows(bytes);
    std::ifstream stream(file.c_str(), std::ios::binary);
    if (stream && bytes > 0)
        stream.read(rows.data(), static_cast<std::streamsize>(bytes));
    if (!stream) {
        VYR_ERROR() << getPath() << ": Can not read " << m_size << " rows of " << m_format->getSize()
                    << " bytes from the dump '" << file << "'";
        return false;
    }
    CpuBuffer* cpu = getCpuBuffer();
    // Must come before the memcpy: on a copy that is behind, update could otherwise write the
    // reference's older rows over the new ones.
    cpu->update();
    if (cpu->size() < m_size)
        cpu->resize(m_size, true);
    if (bytes > 0)
        std::memcpy(cpu->ptr(), rows.data(), bytes);
    // Makes the CPU copy the reference, from which the other copies take these rows at their next
    // update.
    cpu->commit();
    return true;
}

} // namespace vyrData
