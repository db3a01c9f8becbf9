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
