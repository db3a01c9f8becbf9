/*
 * Builds the document as a tree in memory and prints it in one go in flush(), which close() and
 * the destructor call. Values gather in m_values, parted by single blanks, and become one CDATA
 * text when their section ends; no child section can begin while some are waiting. Flushing frees
 * the tree and clears m_section, after which writes throw and another flush() returns false.
 */
#include <vyrStream/XMLOutputArchive.h>

#include <vyr/Logger.h>

#include "platform/Locale.h"
#include "vyrStream/XmlFormat.h"

#include <tinyxml.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vyrStream {

namespace {

// 17 significant digits, with which a finite double reads back unchanged: 0.1 becomes
// 0.10000000000000001.
constexpr int ALL_DIGITS = std::numeric_limits<double>::max_digits10;

const char* nonFiniteText(double value) {
    // Comes first because a NaN is not less than 0 and would pass for INF.
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

std::string exponentText(double value, int precision) {
    return std::isfinite(value) ? vyr::VyrString::format("%.*E", precision, value) : nonFiniteText(value);
}

// The bits are compared because a thread may be set to take denormal numbers for zero.
bool readsBackAs(const std::string& text, double value) {
    const vyr::platform::CLocaleScope locale;
    return std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)) == std::bit_cast<std::uint64_t>(value);
}

std::string fixedPointText(double value, int precision) {
    const std::string text = vyr::VyrString::format("%.*f", precision, value);
    // Fixed point loses small numbers: at 17 places 1e-20 becomes all zeros, does not read back,
    // and is written with an exponent. 0.5 stays as it is.
    return std::isfinite(value) && readsBackAs(text, value) ? text : exponentText(value, precision);
}

} // namespace

// A stream left at its default precision of 6 is raised to 17, while a higher setting is kept. The
// depth limit is that of the stack on which the archive is constructed.
XMLOutputArchive::XMLOutputArchive(std::ostream& stream)
    : OutputArchive(stream), m_document(std::make_unique<TiXmlDocument>()), m_maxDepth(affordableDepth()),
      m_precision(std::max(static_cast<int>(stream.precision()), ALL_DIGITS)) {
    setBinaryMode(false);
    // LinkEndChild() takes ownership of the node, here and below.
    m_document->LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    m_section = m_document->LinkEndChild(new TiXmlElement(XML_ROOT))->ToElement();
}

XMLOutputArchive::~XMLOutputArchive() {
    // An exception that left the destructor would end the program, so it is logged instead.
    try {
        // After a section was refused for its depth the tree is incomplete, and destruction does
        // not write it.
        if (!m_wasTooDeep)
            flush();
    } catch (const std::exception& failure) {
        vyr::Logger::instance()->getNotify()->errorWithoutThrow(std::string(failure.what()) + '\n');
    }
}

void XMLOutputArchive::close() {
    OutputArchive::close();
    flush();
}

bool XMLOutputArchive::flush() {
    if (!m_document)
        return false;
    // Values of the section that is still open must join the tree before it is printed.
    attachValues();

    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    m_document->Accept(&printer);
    // Freed before the write, so that the destructor does not try again after a failed one.
    // m_section points into the tree and has to go with it.
    m_document.reset();
    m_section = nullptr;

    if (!getStream().write(printer.CStr(), static_cast<std::streamsize>(printer.Size())))
        throw ArchiveException("Error writing " + std::to_string(printer.Size()) + " bytes ");
    return true;
}

void XMLOutputArchive::write(const std::string& text) {
    // XML parsers do not resolve references inside CDATA. These are for decodeText() on the
    // reading side.
    addString(encodeText(text).c_str());
}

void XMLOutputArchive::write(const char* text) {
    addString(encodeTextSparingly(text ? text : "").c_str());
}

void XMLOutputArchive::write(double value) {
    addString(exponentText(value, m_precision).c_str());
}

void XMLOutputArchive::write(const vyr::Vec3& value) {
    for (const double component : {value.x(), value.y(), value.z()})
        addString(fixedPointText(component, m_precision).c_str());
}

void XMLOutputArchive::write(float value) {
    write(widen(value));
}

void XMLOutputArchive::write(const vyr::Vec3f& value) {
    write(vyr::Vec3(widen(value.x()), widen(value.y()), widen(value.z())));
}

void XMLOutputArchive::write(const void* /*data*/, std::uint64_t /*count*/) {
    throw ArchiveException("Should never get to write void*");
}

void XMLOutputArchive::addString(const char* text) {
    requireSection();
    // An empty string as the first value leaves m_values empty, so no text is attached. The reader
    // takes a section without text for an empty string.
    if (!m_values.empty())
        m_values += ' ';
    m_values += text;
}

void XMLOutputArchive::addAttribute(const char* name, double value) {
    const std::string text =
        std::isfinite(value) ? vyr::VyrString::format("%.*g", ALL_DIGITS, value) : nonFiniteText(value);
    addAttribute(name, text.c_str());
}

void XMLOutputArchive::addAttribute(const char* name, float value) {
    addAttribute(name, widen(value));
}

void XMLOutputArchive::addAttribute(const char* name, const char* value) {
    requireSection();
    requireValidName(name);
    m_section->SetAttribute(name, value ? value : "");
}

void XMLOutputArchive::beginSection(const char* name) {
    requireSection();
    requireValidName(name);
    if (!m_values.empty()) {
        throw ArchiveException("Call to beginSection(\"" + std::string(name) +
                               "\") would discard the values written at path: '" + pathOf(m_section) + "'");
    }
    if (m_depth >= m_maxDepth) {
        m_wasTooDeep = true;
        throw ArchiveException("Sections are nested more than " + std::to_string(m_maxDepth) + " deep");
    }

    m_section = m_section->LinkEndChild(new TiXmlElement(name))->ToElement();
    ++m_depth;
}

void XMLOutputArchive::endSection(const char* name) {
    requireSection();
    requireValidName(name);
    if (m_section->ValueStr() != name) {
        throw ArchiveException("Call to endSection(\"" + std::string(name) +
                               "\") does not match previous call to beginSection(\"" + m_section->ValueStr() +
                               "\") at path: '" + pathOf(m_section->Parent()) + "/'");
    }

    // Must happen before m_section moves up, or the values would land in the parent.
    attachValues();
    // Closing the root gives null, and later writes throw. m_values is empty by then, so flush()
    // does not touch m_section.
    m_section = m_section->Parent()->ToElement();
    --m_depth;
}

void XMLOutputArchive::requireSection() const {
    if (!m_section)
        throw ArchiveException("Output archive closed. Writing not possible.");
}

void XMLOutputArchive::attachValues() {
    if (m_values.empty())
        return;
    // CDATA keeps blanks and line breaks as they are. It ends at "]]>", which is why both encoders
    // replace the '>' of that sequence.
    m_section->LinkEndChild(new TiXmlText(m_values))->ToText()->SetCDATA(true);
    m_values.clear();
}

} // namespace vyrStream
