/*
 * Finds and reads description files for the loaders, and keeps a load from nesting without end. A
 * parsed document carries its file name as its value, which is how fileOf() later tells where an
 * element came from. The two scope classes keep state for each thread: LoadScope counts levels and
 * holds rebinding off, while BuildScope links whatever is being built into a chain that is
 * searched for repeats.
 */
#include "vyr/object/Descriptions.h"

#include <vyr/ThreadState.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyrIO/FileSystem.h>

#include <algorithm>
#include <stdexcept>

namespace vyr {

namespace {

// Each enclosing element reports a failure with all its text, so the report grows with the cube of these.
constexpr int MAX_ELEMENT_DEPTH = 128;
constexpr int MAX_LOAD_DEPTH = 256;

// The head of this thread's chain. Each scope points to the one around it, so scopes must end in
// the reverse order of their construction.
constinit thread_local const BuildScope* s_innermostBuild = nullptr;

// Takes the depth before the new level is added: with 255 levels open another may start, with 256
// it throws.
void checkDepth(int depth) {
    if (depth >= MAX_LOAD_DEPTH)
        throw std::runtime_error(VyrString::format("Descriptions are nested more than %d deep", MAX_LOAD_DEPTH));
}

std::string withUnixLineEnds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    char previous = '\0';
    for (const char character : text) {
        // A carriage return has already written the line feed, so one that follows it is dropped.
        // CR LF LF therefore gives two line ends, and a lone CR gives one.
        if (character != '\n' || previous != '\r')
            result += character == '\r' ? '\n' : character;
        previous = character;
    }
    return result;
}

} // namespace

VyrString fileNameOf(const VyrString& path) {
    if (path.find_first_of("/\\") != VyrString::npos)
        return path;
    VyrString name = path;
    if (const std::size_t extension = name.rfind('.'); extension != VyrString::npos)
        std::replace(name.data(), name.data() + extension, '.', *vyrIO::FileSystem::PATH_SEPARATOR);
    return name;
}

VyrString findDescription(const VyrString& fileName) {
    return vyrIO::FileSystem::exists(fileName) ? fileName : vyrIO::Environment::instance()->findComponent(fileName);
}

VyrString searchFolderOf(const VyrString& file, vyrIO::Environment::Type list) {
    const VyrString path = vyrIO::FileSystem::getAbsolutePath(file).lower();
    VyrString innermost;
    for (const VyrString& entry : vyrIO::Environment::instance()->getFilePath(list).getFilePathList()) {
        VyrString folder = vyrIO::FileSystem::getAbsolutePath(entry);
        // Without the separator at the end, the folder "/lib" would also claim "/library/x".
        if (!folder.ends_with('/'))
            folder += '/';
        // Only the comparison is in lower case; the result keeps the folder's own spelling. The
        // longest match wins, so of "/p" and "/p/q" the file "/p/q/a.x" belongs to "/p/q/".
        if (folder.size() > innermost.size() && path.starts_with(folder.lower()))
            innermost = folder;
    }
    return innermost;
}

std::optional<XmlSyntaxError> parseDescription(const VyrString& file, TiXmlDocument& document) {
    // Named first, so that the document tells its file even when that cannot be opened.
    document.SetValue(file);
    if (!vyrIO::FileSystem::readable(file) || vyrIO::FileSystem::isDir(file))
        return XmlSyntaxError{0, "Failed to open file"};

    VyrString text;
    vyrIO::readFile(text, file);
    return parseXml(withUnixLineEnds(text), document, MAX_ELEMENT_DEPTH);
}

VyrString fileOf(const TiXmlNode* node) {
    const TiXmlDocument* document = node ? node->GetDocument() : nullptr;
    return document ? document->Value() : "";
}

const char* requireAttribute(const TiXmlElement* element, const char* name, const char* message) {
    const char* value = element->Attribute(name);
    if (!value)
        VYR_XML_ERROR(element, "%s", message);
    return value;
}

Model* loadImplementationModel(const TiXmlElement* element, const char* missingName, Model* parent) {
    const char* name = requireAttribute(element, "name", missingName);
    const char* implementationName = element->Attribute("implementation");
    auto* model = new Model(name, Name(implementationName ? implementationName : ""));
    model->setParent(parent);
    return model;
}

LoadScope::LoadScope() {
    ThreadState& thread = ThreadState::current();
    // Checked before counting, because a constructor that throws gets no destructor call and the
    // level would never be taken back.
    checkDepth(thread.loadDepth);
    ++thread.loadDepth;
    thread.isRebindEnabled = false;
}

LoadScope::~LoadScope() {
    ThreadState& thread = ThreadState::current();
    // Inner levels leave the switch off. The outermost turns it on, whatever it was before.
    if (--thread.loadDepth == 0)
        thread.isRebindEnabled = true;
}

bool LoadScope::isActive() {
    return ThreadState::current().loadDepth > 0;
}

BuildScope::BuildScope(const char* kind, const VyrString& name)
    : m_what(VyrString::format("%s '%s'", kind, name.c_str())), m_outer(s_innermostBuild) {
    int depth = 0;
    // Both checks come before this scope becomes the innermost. If one throws, the destructor does
    // not run, and the chain would be left pointing to a dead object.
    for (const BuildScope* outer = m_outer; outer; outer = outer->m_outer, ++depth) {
        if (outer->m_what == m_what)
            throw std::runtime_error(m_what + " depends on itself");
    }
    checkDepth(depth);
    s_innermostBuild = this;
}

BuildScope::~BuildScope() {
    s_innermostBuild = m_outer;
}

} // namespace vyr
