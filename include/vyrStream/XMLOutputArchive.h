#pragma once

#include <vyrStream/OutputArchive.h>

#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace vyrStream {

/// Writes an archive as an XML document, for people and for XMLInputArchive to read.
///
/// A section is an element, and its values are the words of its text. To be read back, values need a section without
/// child sections, and a string needs one to itself; `archive << out(name, value)` sees to both. Past its first
/// character, a name may hold letters, digits and underscores only.
///
/// Nothing reaches the stream before close() or the destructor. A call that is refused changes nothing.
class VYR_EXPORT XMLOutputArchive : public OutputArchive {
public:
    /// Doubles get 17 digits after the point, or as many as the stream's precision if that is higher.
    explicit XMLOutputArchive(std::ostream& stream);

    /// Prints the document if close() has not, and can only log a failure. A document that was refused a section for
    /// its depth is dropped instead, as it is incomplete and may take gigabytes.
    ~XMLOutputArchive() override;

    /// Prints the document. Throws if the stream does not take it.
    void close() override;

    using OutputArchive::write;
    void write(const std::string& text) override;
    void write(double value) override;
    void write(float value) override;
    void write(std::uint64_t value) override { writeInteger(value); }
    void write(std::int64_t value) override { writeInteger(value); }
    void write(unsigned int value) override { writeInteger(value); }
    void write(int value) override { writeInteger(value); }
    void write(unsigned short value) override { writeInteger(value); }
    void write(short value) override { writeInteger(value); }
    void write(signed char value) override { writeInteger(value); }
    void write(unsigned char value) override { writeInteger(value); }
    void write(bool value) override { addString(value ? "true" : "false"); }
    void write(char value) override { writeInteger(value); }

    void addAttribute(const char* name, double value) override;
    void addAttribute(const char* name, float value) override;
    void addAttribute(const char* name, std::uint64_t value) override { addInteger(name, value); }
    void addAttribute(const char* name, unsigned int value) override { addInteger(name, value); }
    void addAttribute(const char* name, int value) override { addInteger(name, value); }
    void addAttribute(const char* name, unsigned short value) override { addInteger(name, value); }
    void addAttribute(const char* name, unsigned char value) override { addInteger(name, value); }
    void addAttribute(const char* name, signed char value) override { addInteger(name, value); }
    void addAttribute(const char* name, char value) override { addInteger(name, value); }
    void addAttribute(const char* name, const char* value) override;
    void addAttribute(const char* name, bool value) override { addAttribute(name, value ? "true" : "false"); }

    /// Refused while the current section holds values, which would be lost.
    void beginSection(const char* name) override;
    void endSection(const char* name) override;

    /// Always refused: raw bytes have no XML form.
    virtual void write(const void* data, std::uint64_t count);

    // In fixed-point form, except for a component that would lose digits by it.
    virtual void write(const vyr::Vec3& value);
    virtual void write(const vyr::Vec3f& value);

    /// Writes the text as it is, except for what would end the element's text or be read as a character reference.
    virtual void write(const char* text);

protected:
    /// Adds a word to the values of the current section.
    void addString(const char* text);

    /// Prints the document and lets go of it. False if that has been done already.
    bool flush();

private:
    template <typename T>
    void writeInteger(T value) {
        addString(std::to_string(value).c_str());
    }

    template <typename T>
    void addInteger(const char* name, T value) {
        addAttribute(name, std::to_string(value).c_str());
    }

    void requireSection() const;
    void attachValues();

    std::unique_ptr<TiXmlDocument> m_document;
    TiXmlElement* m_section = nullptr; ///< Null when nothing more can be written.
    int m_depth = 1;
    int m_maxDepth;
    bool m_wasTooDeep = false;
    int m_precision;
    std::string m_values;
};

} // namespace vyrStream
