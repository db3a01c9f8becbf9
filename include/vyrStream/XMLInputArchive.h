#pragma once

#include <vyrStream/InputArchive.h>

#include <memory>
#include <sstream>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace vyrStream {

/// Reads what an XMLOutputArchive wrote.
///
/// Sections are found in the order of the document, and those that nobody asks for are passed over. Attributes may be
/// read in any order. The values of a section can be read until a child section is begun.
class VYR_EXPORT XMLInputArchive : public InputArchive {
public:
    /// Parses the rest of the stream. That switches off TinyXML's condensing of white space, for the whole process and
    /// for good.
    explicit XMLInputArchive(std::istream& stream);
    ~XMLInputArchive() override;

    using InputArchive::read;
    void read(double& value) override;
    void read(float& value) override;
    void read(std::int64_t& value) override;
    void read(std::uint64_t& value) override;
    void read(int& value) override;
    void read(unsigned int& value) override;
    void read(unsigned short& value) override;
    void read(short& value) override;
    void read(unsigned char& value) override;
    void read(signed char& value) override;
    void read(bool& value) override;
    void read(char& value) override;

    /// The whole text of the section, whatever has been read from it.
    void read(std::string& text) override;

    /// Begins nothing and sets eof() when the last section of the top level has been read. Any other section that is
    /// missing is refused.
    void beginSection(const char* name) override;
    void endSection(const char* name) override;

    void getAttribute(const char* name, signed char& value) override;
    void getAttribute(const char* name, unsigned char& value) override;
    void getAttribute(const char* name, int& value) override;
    void getAttribute(const char* name, unsigned int& value) override;
    void getAttribute(const char* name, std::uint64_t& value) override;
    void getAttribute(const char* name, unsigned short& value) override;
    void getAttribute(const char* name, char& value) override;
    void getAttribute(const char* name, bool& value) override;
    void getAttribute(const char* name, float& value) override;
    void getAttribute(const char* name, double& value) override;

    /// Alone among the attributes it may be missing, and is empty then.
    void getAttribute(const char* name, std::string& value) override;

    virtual void read(vyr::Vec3f& value);
    virtual void read(vyr::Vec3& value);

protected:
    /// Steps to the next child of this name without beginning it. The archive owns the element.
    TiXmlElement* getElement(const char* name);

    /// The position of the stream.
    [[nodiscard]] std::uint64_t getNumBytesRead() const override;

private:
    [[nodiscard]] TiXmlElement* findChild(const char* name) const;
    void setValues(const char* text);

    template <typename T>
    T takeValue(const char* description);
    [[nodiscard]] double takeMagnitude();
    [[noreturn]] void failToRead(const char* description) const;
    [[nodiscard]] std::string placeOfValues() const;

    [[nodiscard]] const char* findAttribute(const char* name) const;
    template <typename T>
    T numericAttribute(const char* name, const char* description) const;
    [[noreturn]] void failOnAttribute(const std::string& complaint, const char* name) const;

    std::unique_ptr<TiXmlDocument> m_document;
    TiXmlElement* m_root = nullptr;
    TiXmlElement* m_section = nullptr; ///< The innermost that is open; null once the root has been ended.
    TiXmlElement* m_cursor = nullptr;  ///< Its child that was read last, if any.
    std::istringstream m_values;
};

} // namespace vyrStream
