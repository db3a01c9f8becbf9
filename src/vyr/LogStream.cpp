#include <vyr/LogStream.h>

#include <vyrIO/FileSystem.h>

#include "platform/Locale.h"

#include <iostream>
#include <sstream>

namespace vyr {

/// Collects the text until the stream is flushed.
class LogStream::LogBuf : public std::stringbuf {
public:
    explicit LogBuf(LogStream& owner) : std::stringbuf(std::ios::out), m_owner(owner) {}

protected:
    int sync() override {
        const std::string text = str();
        str("");

        // Nothing is pending after a close or a second flush. Passed on, it would put a bare time into the file
        // and hand the callback an empty text.
        if (!text.empty())
            m_owner.output(text);
        return 0;
    }

private:
    LogStream& m_owner;
};

LogStream::LogStream() : std::ostream(nullptr), m_buffer(std::make_unique<LogBuf>(*this)) {
    rdbuf(m_buffer.get());
}

LogStream::~LogStream() {
    flush();
}

bool LogStream::open(const VyrString& fileName, bool append) {
    if (m_file.is_open())
        m_file.close();
    m_file.open(vyrIO::FileSystem::convertToNativeFilePath(fileName), append ? app : trunc);
    clear(m_file ? goodbit : failbit);
    return good();
}

VyrString LogStream::getTimeString() const {
    return platform::formatLocalTime(m_dateFormat);
}

// Everything is flushed at once, since the last lines before a crash are the ones that matter.
void LogStream::output(const std::string& text) {
    if (isActive(TO_STDERR))
        std::cerr << text << std::flush;
    if (isActive(TO_CALLBACK) && m_callback)
        m_callback(text.c_str(), static_cast<unsigned int>(text.size()));
    if (isActive(TO_STDOUT))
        std::cout << text << std::flush;
    if (isActive(TO_FILE) && m_file.is_open())
        m_file << getTimeString() << text << std::flush;
}

} // namespace vyr
