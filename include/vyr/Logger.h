#pragma once

#include <vyr/Notify.h>

#include <sstream>

/// Each writes one line, from any thread: `VYR_WARNING() << "Lost " << count << " rows";`.
///
/// An Error is thrown as std::runtime_error unless the user has turned that off, so the code after VYR_ERROR() must be
/// fit to run, and a destructor must not use it.
#define VYR_DEBUG() VYR_LOG(::vyr::Notify::NOTIFY_DEBUG)
#define VYR_INFO() VYR_LOG(::vyr::Notify::NOTIFY_INFO)
#define VYR_WARNING() VYR_LOG(::vyr::Notify::NOTIFY_WARNING)
#define VYR_ERROR() VYR_LOG(::vyr::Notify::NOTIFY_ERROR)

// & binds more weakly than <<, so the line is sent when it is complete, and not by a destructor, which could not throw.
#define VYR_LOG(level) ::vyr::detail::LineSender{level} & ::vyr::detail::Line().stream()

namespace vyr {

/// Sets Notify up from the environment, on first use.
///
///     VYR_OUTPUT_LEVEL    lowest level on the console, for the thread that first logs (0 to 3, default 2)
///     VYR_THROW_ON_ERROR  0 keeps Errors from being thrown
///     VYR_BREAK_ON_ERROR  not 0 throws them all the same
///     VYR_LOG_ENABLE      not 0 writes a log file
///     VYR_LOG_FILE        its name (default "log"), to which the first free number is added, as in "log.0001"
///     VYR_LOG_OVERWRITE   not 0 uses the name as it is
///     VYR_LOG_LEVEL       lowest level in the file (default 0)
class VYR_EXPORT Logger : public Singleton {
public:
    static Logger* instance();

    [[nodiscard]] Notify* getNotify() const { return Notify::instance(); }

    // A whole message in one call. No line end is added.
    void debug(const VyrString& text) { getNotify()->debug(text); }
    void info(const VyrString& text) { getNotify()->info(text); }
    void warning(const VyrString& text) { getNotify()->warning(text); }
    void error(const VyrString& text) { getNotify()->error(text); }

    void shutdown() override;
    [[nodiscard]] std::string getClassName() const override;

protected:
    Logger();
    ~Logger() override;

    void debug(const char* file, int line, const char* function, const VyrString& text);
    void info(const char* file, int line, const char* function, const VyrString& text);
    void warning(const char* file, int line, const char* function, const VyrString& text);
    void error(const char* file, int line, const char* function, const VyrString& text);
    VyrString setDebugStrings(Notify::NotifyLevel level, const char* file, int line, const char* function);
    [[nodiscard]] Notify::Modifier push() const { return getNotify()->push(); }
    [[nodiscard]] Notify::Mode end() const { return getNotify()->end(); }

private:
    static void configure(Notify& notify);
};

namespace detail {

/// Collects a line apart from the thread's own buffer, so that its pieces may themselves log or throw.
class VYR_EXPORT Line {
public:
    Line();
    std::ostream& stream() { return m_stream; }

private:
    std::ostringstream m_stream;
};

/// Sends a finished Line at its level: what the logging macros expand to.
struct VYR_EXPORT LineSender {
    /// Takes the stream of a Line, and adds the line end unless it is there.
    void operator&(std::ostream& line) const;

    Notify::NotifyLevel level;
};

} // namespace detail
} // namespace vyr
