/*
 * Parses the whole stream into a tree in the constructor, then serves sections, attributes and
 * values from it. beginSection() goes down to the next child of a name and loads its text into
 * m_values, from which the read() overloads take one value after the other. endSection() goes back
 * up and leaves m_cursor on the section just left, where the next search continues. Children are
 * therefore found in document order, and one that was passed over is not found any more. What is
 * missing or malformed mostly ends in an ArchiveException.
 */
#include <vyrStream/XMLInputArchive.h>

#include <vyr/Logger.h>

#include "platform/Locale.h"
#include "vyr/XmlParsing.h"
#include "vyrStream/XmlFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <locale>
#include <optional>
#include <utility>

namespace vyrStream {

namespace {

const char* const A_DOUBLE = "a double value";
const char* const A_SIGNED_INT = "a signed int";
const char* const AN_UNSIGNED_INT = "an unsigned int";

// An empty source sets the failbit of the local stream alone, and the result is an empty string.
std::string readRest(std::istream& stream) {
    std::ostringstream text;
    if (stream)
        text << stream.rdbuf();
    return std::move(text).str();
}

/// Strings need not be UTF-8. TinyXML would take the quotation mark after a stray lead byte for the rest of that
/// character, so a document that holds one is parsed byte by byte.
TiXmlEncoding encodingFor(const std::string& text) {
    int numExpected = 0;
    for (const unsigned char byte : text) {
        const int numOnes = std::countl_one(byte);
        // For the bytes C3 22, the first has two leading ones, so one continuation byte is
        // expected. The quotation mark has none, which makes the text legacy.
        if (numExpected > 0 && numOnes != 1)
            return TIXML_ENCODING_LEGACY;
        numExpected = numOnes > 1 ? numOnes - 1 : std::max(numExpected - 1, 0);
    }
    return TIXML_ENCODING_UNKNOWN;
}

/// Integers that fit an int are parsed as one, and narrowed.
template <typename T>
std::optional<T> parseAttribute(const TiXmlElement& element, const char* name) {
    // TinyXML converts numbers with the C library, which follows the locale in force. Under a
    // decimal comma, "1.5" would be read as 1.
    const vyr::platform::CLocaleScope locale;
    if constexpr (std::is_same_v<T, double>) {
        if (double value = 0; element.QueryDoubleAttribute(name, &value) == TIXML_SUCCESS)
            return value;
    } else if constexpr (std::numeric_limits<T>::digits <= std::numeric_limits<int>::digits) {
        // An unsigned short has 16 digits and fits the 31 of an int. An unsigned int has 32 and
        // goes through the stream below.
        if (int value = 0; element.QueryIntAttribute(name, &value) == TIXML_SUCCESS)
            return static_cast<T>(value);
    } else {
        // The attribute must exist, since a null pointer cannot be made into a string.
        // numericAttribute() checks that first.
        std::istringstream text(element.Attribute(name));
        text.imbue(std::locale::classic());
        // Extraction into an unsigned type accepts a minus sign and wraps, so "-1" would pass for
        // the largest value. The sign is looked for behind leading blanks.
        if (T value = 0; (text >> std::ws).peek() != '-' && text >> value)
            return value;
    }
    return std::nullopt;
}

} // namespace

XMLInputArchive::XMLInputArchive(std::istream& stream)
    : InputArchive(stream), m_document(std::make_unique<TiXmlDocument>()) {
    setBinaryMode(false);
    // A new stream takes the global locale, which may have a decimal comma or group its digits.
    m_values.imbue(std::locale::classic());

    // Once it is off, other threads can parse meanwhile without a race.
    if (TiXmlBase::IsWhiteSpaceCondensed())
        TiXmlBase::SetCondenseWhiteSpace(false);

    if (stream.tellg() < 0)
        VYR_ERROR() << "No data available for reading";

    std::string text = readRest(stream);
    // Has to come before the next statement, which moves the text away.
    const TiXmlEncoding encoding = encodingFor(text);
    if (const auto error = vyr::parseXml(std::move(text), *m_document, affordableDepth(), encoding))
        throw ArchiveException("Error while parsing XML stream: " + error->description);

    m_root = m_section = m_document->FirstChildElement(XML_ROOT);
    if (!m_root)
        throw ArchiveException("Missing element 'vyrStream' in stream");
}

XMLInputArchive::~XMLInputArchive() = default;

std::uint64_t XMLInputArchive::getNumBytesRead() const {
    // The constructor has already taken the stream to its end, so this does not follow the
    // progress of the reads. A failed tellg() gives -1 and counts as 0.
    return static_cast<std::uint64_t>(std::max<std::streamoff>(getStream().tellg(), 0));
}

void XMLInputArchive::beginSection(const char* name) {
    requireValidName(name);
    // Values of the enclosing section that were not read yet are dropped here, even if the child
    // is not found.
    setValues(nullptr);
    if (!m_section)
        throw ArchiveException("Unable to find section '" + std::string(name) + "': stack empty");

    if (TiXmlElement* child = findChild(name)) {
        m_section = child;
        // Without a cursor, the next search starts at the first child of the section just entered.
        m_cursor = nullptr;
        setValues(child->GetText());
    } else if (m_cursor == m_root->LastChild()) {
        // With the cursor on the root's last child, or with a root that has no children, the data
        // has ended. That is reported as a state, not as an exception, and m_section stays where
        // it was.
        eof(true);
    } else {
        throw ArchiveException("Unable to find section '" + pathOf(m_section->Parent()) + '/' + name + "'");
    }
}

void XMLInputArchive::endSection(const char* name) {
    requireValidName(name);
    if (!m_section)
        throw ArchiveException("Popping empty stack: endSection '" + std::string(name) + "'");
    if (m_section->ValueStr() != name) {
        throw ArchiveException("Popping element '" + std::string(name) + "' when current element in stack is: '" +
                               m_section->Parent()->ValueStr() + "'");
    }

    // The parent of the root is the document, for which ToElement() gives null. After the root is
    // closed, m_section is therefore null, which the other methods report as an empty stack.
    m_cursor = std::exchange(m_section, m_section->Parent()->ToElement());

    // What is left are the child's values, which must not pass for those of the enclosing section.
    m_values.setstate(std::ios::failbit);
}

TiXmlElement* XMLInputArchive::getElement(const char* name) {
    if (!m_section)
        throw ArchiveException("Unable to find element '" + std::string(name) + "': stack empty");
    TiXmlElement* child = findChild(name);
    if (!child)
        throw ArchiveException("Unable to find element '" + pathOf(m_section->Parent()) + name + "'");
    // Just the cursor moves. The current section and its values stay, unlike in beginSection().
    return m_cursor = child;
}

TiXmlElement* XMLInputArchive::findChild(const char* name) const {
    // With children a, b, a and the cursor on the first a, asking for "a" gives the third child
    // and asking for "b" the second.
    return m_cursor ? m_cursor->NextSiblingElement(name) : m_section->FirstChildElement(name);
}

void XMLInputArchive::setValues(const char* text) {
    // str() leaves the state bits alone, so without this the failbit from endSection() would spoil
    // the next section's reads.
    m_values.clear();
    m_values.str(text ? text : "");
}

std::string XMLInputArchive::placeOfValues() const {
    // The root stands in once it has been closed, so that a message can still name a place.
    const TiXmlElement* section = m_section ? m_section : m_root;
    return " in path: " + pathOf(section) + '/' + section->ValueStr();
}

void XMLInputArchive::failToRead(const char* description) const {
    throw ArchiveException("Error while reading " + std::string(description) + placeOfValues());
}

template <typename T>
T XMLInputArchive::takeValue(const char* description) {
    T value{};
    // view() is the whole text of the section, not what is left of it. Reading past the last value
    // is caught by the extraction.
    if (m_values.view().empty() || !(m_values >> value))
        failToRead(description);
    return value;
}

double XMLInputArchive::takeMagnitude() {
    // Stream extraction does not take the words INF and NAN, so they are told by their first
    // letter. peek() skips no blanks; the caller must have done so.
    const int first = m_values.peek();
    if (first != 'I' && first != 'N')
        return takeValue<double>(A_DOUBLE);

    const auto word = takeValue<std::string>(A_DOUBLE);
    if (word.starts_with("INF"))
        return std::numeric_limits<double>::infinity();
    if (word.starts_with("NAN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (first == 'N')
        failToRead(A_DOUBLE);
    throw ArchiveException("Error reading a real value: " + word);
}

void XMLInputArchive::read(double& value) {
    // Extracting a char skips the blanks before the number. Of "-INF" the sign is used up and
    // "INF" remains; of "2.5" the 2 is put back.
    const bool isNegative = takeValue<char>(A_DOUBLE) == '-';
    if (!isNegative)
        m_values.unget();
    const double magnitude = takeMagnitude();
    value = isNegative ? -magnitude : magnitude;
}

void XMLInputArchive::read(float& value) {
    double wide = 0;
    read(wide);
    value = narrow(wide);
}

void XMLInputArchive::read(vyr::Vec3& value) {
    if (m_values.view().empty())
        failToRead("a Vec3 int");
    InputArchive::read(value);
}

void XMLInputArchive::read(vyr::Vec3f& value) {
    // Goes by way of doubles, the form in which the writer puts it out, so that narrow() can keep
    // denormal components.
    vyr::Vec3 wide;
    read(wide);
    value = vyr::Vec3f(narrow(wide.x()), narrow(wide.y()), narrow(wide.z()));
}

void XMLInputArchive::read(bool& value) {
    const auto word = takeValue<std::string>("a bool value");
    // Four letters are enough to accept a word, and the first one then tells the two values apart.
    if (!word.starts_with("true") && !word.starts_with("fals"))
        throw ArchiveException("Invalid value for bool: '" + word + "' while reading a bool value" + placeOfValues());
    value = word.front() == 't';
}

void XMLInputArchive::read(std::string& text) {
    // A section without text leaves the stream empty but good and gives an empty string. After
    // endSection() the failbit is set, and the read fails.
    if (m_values.fail())
        failToRead("a string value");
    // Takes the whole text, blanks included, whatever was read before, and does not move the read
    // position. A string therefore needs a section of its own.
    text = decodeText(m_values.view());
}

void XMLInputArchive::read(char& value) {
    // The text holds a number: "65" gives 'A', where extracting a char would give '6'.
    value = static_cast<char>(takeValue<int>("a char value"));
}

void XMLInputArchive::read(signed char& value) {
    value = static_cast<signed char>(takeValue<int>("an signed int value"));
}

void XMLInputArchive::read(unsigned char& value) {
    value = static_cast<unsigned char>(takeValue<int>("an unsigned int value"));
}

void XMLInputArchive::read(short& value) {
    value = takeValue<short>(A_SIGNED_INT);
}

void XMLInputArchive::read(int& value) {
    value = takeValue<int>(A_SIGNED_INT);
}

void XMLInputArchive::read(std::int64_t& value) {
    value = takeValue<std::int64_t>(A_SIGNED_INT);
}

void XMLInputArchive::read(unsigned short& value) {
    value = takeValue<unsigned short>(AN_UNSIGNED_INT);
}

void XMLInputArchive::read(unsigned int& value) {
    value = takeValue<unsigned int>(AN_UNSIGNED_INT);
}

void XMLInputArchive::read(std::uint64_t& value) {
    value = takeValue<std::uint64_t>(AN_UNSIGNED_INT);
}

// Null when the section lacks the attribute. The text belongs to the tree, so it must not be
// freed.
const char* XMLInputArchive::findAttribute(const char* name) const {
    if (!m_section)
        throw ArchiveException("Element with name '" + std::string(name) + "' not found: Empty Selection stack");
    return m_section->Attribute(name);
}

void XMLInputArchive::failOnAttribute(const std::string& complaint, const char* name) const {
    throw ArchiveException(complaint + " '" + pathOf(m_section) + '/' + name + "'");
}

template <typename T>
T XMLInputArchive::numericAttribute(const char* name, const char* description) const {
    const std::optional<T> value = findAttribute(name) ? parseAttribute<T>(*m_section, name) : std::nullopt;
    if (!value)
        failOnAttribute("Unable to find " + std::string(description) + " attribute", name);
    // failOnAttribute() always throws, so there is a value by now.
    return *value;
}

void XMLInputArchive::getAttribute(const char* name, std::string& value) {
    const char* text = findAttribute(name);
    // A missing string attribute reads as empty, while a missing number or bool throws.
    value = text ? text : "";
}

void XMLInputArchive::getAttribute(const char* name, bool& value) {
    const char* text = findAttribute(name);
    if (!text)
        failOnAttribute("Unable to find bool attribute", name);
    // The whole word has to match here, unlike in read(bool&).
    if (std::strcmp(text, "true") != 0 && std::strcmp(text, "false") != 0)
        failOnAttribute("Invalid boolean value", name);
    value = *text == 't';
}

void XMLInputArchive::getAttribute(const char* name, char& value) {
    value = numericAttribute<char>(name, "char");
}

void XMLInputArchive::getAttribute(const char* name, signed char& value) {
    value = numericAttribute<signed char>(name, "signed 8bit");
}

void XMLInputArchive::getAttribute(const char* name, unsigned char& value) {
    value = numericAttribute<unsigned char>(name, "unsigned 8bit");
}

void XMLInputArchive::getAttribute(const char* name, unsigned short& value) {
    value = numericAttribute<unsigned short>(name, "unsigned 16 bit");
}

void XMLInputArchive::getAttribute(const char* name, int& value) {
    value = numericAttribute<int>(name, "signed 32 bit");
}

void XMLInputArchive::getAttribute(const char* name, unsigned int& value) {
    value = numericAttribute<unsigned int>(name, "unsigned 32 bit");
}

void XMLInputArchive::getAttribute(const char* name, std::uint64_t& value) {
    value = numericAttribute<std::uint64_t>(name, "unsigned 64 bit");
}

void XMLInputArchive::getAttribute(const char* name, double& value) {
    value = numericAttribute<double>(name, "double");
}

void XMLInputArchive::getAttribute(const char* name, float& value) {
    // Asked for as a double because a float has 24 digits, fewer than an int's 31, and
    // parseAttribute() would read it as an int.
    value = narrow(numericAttribute<double>(name, "double"));
}

} // namespace vyrStream
