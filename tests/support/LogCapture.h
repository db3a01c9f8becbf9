#pragma once

#include <vyr/Logger.h>

#include <sstream>
#include <string>

namespace vyr::test {

/// Collects the library's messages from a level up, for as long as it lives.
class LogCapture {
public:
    explicit LogCapture(Notify::NotifyLevel level = Notify::NOTIFY_DEBUG) {
        Notify::instance()->addStream(&m_stream, level);
    }
    ~LogCapture() { Notify::instance()->removeStream(&m_stream); }

    /// What has been logged since the last call.
    std::string take() {
        std::string text = m_stream.str();
        m_stream.str("");
        return text;
    }

private:
    std::ostringstream m_stream;
};

/// Collects what is written to a standard stream in its stead, for as long as it lives.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream) : m_stream(stream), m_previous(stream.rdbuf(&m_text)) {}
    ~StreamCapture() { m_stream.rdbuf(m_previous); }

    /// What has been written since the last call.
    std::string take() {
        std::string text = m_text.str();
        m_text.str("");
        return text;
    }

private:
    std::stringbuf m_text;
    std::ostream& m_stream;
    std::streambuf* m_previous;
};

/// Lets the code run on after an Error, for as long as it lives.
class ErrorsDoNotThrow {
public:
    ErrorsDoNotThrow() { m_notify.setThrowOnError(false); }
    ~ErrorsDoNotThrow() { m_notify.setThrowOnError(m_wasOn); }

private:
    Notify& m_notify = *Logger::instance()->getNotify();
    bool m_wasOn = m_notify.getThrowOnError();
};

} // namespace vyr::test
