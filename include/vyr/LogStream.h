#pragma once

#include <vyr/VyrString.h>

#include <fstream>
#include <memory>
#include <ostream>

namespace vyr {

/// An output stream that hands its text, at every flush and in one piece, to the outputs that its mode selects.
///
/// It selects none at first. It does not lock: the one that Notify owns is written under Notify's lock.
class VYR_EXPORT LogStream : public std::ostream {
public:
    enum OutputMode : short {
        TO_STDERR = 1,
        TO_STDOUT = 2,
        TO_FILE = 4, ///< With the time in front of each text.
        TO_CALLBACK = 8,
    };

    using OutputCallback = void (*)(const char* text, unsigned int length);

    LogStream();
    ~LogStream() override;

    /// Opens the file for TO_FILE, emptied unless `append` is set. A failure also sets this stream's fail state, until
    /// it is cleared or another file opens.
    bool open(const VyrString& fileName, bool append = false);

    /// Flushes. The file stays open for as long as the stream lives.
    void close() { flush(); }

    [[nodiscard]] std::ofstream& getStream() { return m_file; }

    void setOutputMode(short mode) { m_mode = mode; }
    void appendOutputMode(short mode) { m_mode = static_cast<short>(m_mode | mode); }
    void clearOutputMode() { m_mode = 0; }
    [[nodiscard]] int getOutputMode() const { return m_mode; }
    [[nodiscard]] bool isActive(OutputMode output) const { return (m_mode & output) != 0; }

    void setCallback(OutputCallback callback) { m_callback = callback; }
    [[nodiscard]] OutputCallback getCallback() const { return m_callback; }

    /// In the notation of strftime.
    void setDateFormat(const VyrString& format) { m_dateFormat = format; }
    [[nodiscard]] const VyrString& getDateFormat() const { return m_dateFormat; }

    /// The local time in the date format.
    [[nodiscard]] VyrString getTimeString() const;

private:
    class LogBuf;

    void output(const std::string& text);

    OutputCallback m_callback = nullptr;
    short m_mode = 0;
    std::ofstream m_file;
    VyrString m_dateFormat = "%X: ";
    std::unique_ptr<LogBuf> m_buffer;
};

} // namespace vyr
