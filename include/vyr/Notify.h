#pragma once

#include <vyr/HashTable.h>
#include <vyr/LogStream.h>
#include <vyr/Mutex.h>
#include <vyr/Referenced.h>
#include <vyr/Singleton.h>
#include <vyr/Vector.h>
#include <vyr/VyrString.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <sstream>

namespace vyr {

/// Routes every message to the console and to the registered streams whose level admits it, and throws Errors.
///
/// To write a message, use the macros of <vyr/Logger.h>; this class is for saying where messages go. Do that before
/// other threads log, as the streams and flags are not locked.
///
/// A message can also be composed piece by piece, in a buffer that belongs to the calling thread:
///
///     notify.setDebugStrings(Notify::NOTIFY_INFO, __FILE__, __LINE__, __func__);
///     notify << "frame " << frame << std::endl << notify.end();
///
/// Threads that the library did not start share the buffer and the levels of thread 0, so one of them may compose in
/// this way only while the others do not log. The macros and the one-call forms are safe on any thread.
class VYR_EXPORT Notify : public Singleton {
public:
    /// Higher numbers are routed like the rest, and never throw.
    enum NotifyLevel : int { NOTIFY_DEBUG = 0, NOTIFY_INFO = 1, NOTIFY_WARNING = 2, NOTIFY_ERROR = 3 };

    /// Four flags, 1, 2, 4 and 8, that select the parts of a message's header. They are kept for each level, but
    /// messages have no header at present.
    class PrintSelection {
    public:
        PrintSelection() : PrintSelection(1 | 2 | 4 | 8) {}
        explicit PrintSelection(int mask) { setMask(mask); }

        void setMask(int mask) {
            clear();
            for (const int flag : {1, 2, 4, 8})
                setMask(flag, (mask & flag) != 0);
        }

        void setMask(int flag, bool on) { m_bits = on ? m_bits | bitOf(flag) : m_bits & ~bitOf(flag); }
        void clear() { m_bits = 0; }
        [[nodiscard]] bool isSet(int flag) const { return (m_bits & bitOf(flag)) != 0; }
        [[nodiscard]] bool isNoneSet() const { return m_bits == 0; }

    private:
        static std::uint32_t bitOf(int flag) { return flag >= 0 && flag < 32 ? 1u << flag : 0u; }

        std::uint32_t m_bits = 0;
    };

    /// Streamed into a message, it acts on the router that it came from.
    struct Mode {
        enum Action : int { END = 4, CLEAR = 5, LOG_ONLY = 7 };

        Notify* router;
        Action action;

        friend std::ostream& operator<<(std::ostream& stream, const Mode& mode) {
            mode.apply();
            return stream;
        }

    private:
        void apply() const { router->apply(action); }
    };

    /// Streamed into a message, it pushes a print selection for that message alone: `notify << notify.push()(mask)`.
    struct Modifier {
        Notify* router;
        int mask;

        Modifier operator()(int newMask) const { return {router, newMask}; }

        friend std::ostream& operator<<(std::ostream& stream, const Modifier& modifier) {
            modifier.router->pushPrintSelection(PrintSelection(modifier.mask));
            return stream;
        }
    };

    /// One thread's settings and the message that it is composing. The thread's ThreadState holds it.
    class VYR_EXPORT ThreadData : public Referenced {
    public:
        ThreadData();

        NotifyLevel currentLevel = NOTIFY_WARNING;
        std::string levelText;
        int line = -1;
        std::string file;
        std::string function;
        std::ostringstream buffer;
        NotifyLevel consoleLevel = NOTIFY_INFO;

        /// Never empty. The levels past the last stack share it.
        [[nodiscard]] VectorPOD<PrintSelection>& getSelections(NotifyLevel level);

    private:
        std::array<VectorPOD<PrintSelection>, 8> m_selections;
    };

    /// The router of the library's messages. Its console is the standard error stream.
    static Notify* instance();

    explicit Notify(std::ostream& console);
    Notify(const Notify&) = delete;
    Notify& operator=(const Notify&) = delete;

    void shutdown() override;
    [[nodiscard]] std::string getClassName() const override;

    // A whole message in one call. No line end is added.
    void message(NotifyLevel level, const char* file, int line, const char* function, const VyrString& text);
    void debug(const char* file, int line, const char* function, const VyrString& text);
    void info(const char* file, int line, const char* function, const VyrString& text);
    void warning(const char* file, int line, const char* function, const VyrString& text);
    void error(const char* file, int line, const char* function, const VyrString& text);
    void debug(const VyrString& text) { debug("", 0, "", text); }
    void info(const VyrString& text) { info("", 0, "", text); }
    void warning(const VyrString& text) { warning("", 0, "", text); }
    void error(const VyrString& text) { error("", 0, "", text); }

    /// For destructors: an Error that is routed as if throwing were off.
    void errorWithoutThrow(const VyrString& text);

    /// Starts a message and returns its header.
    VyrString setDebugStrings(NotifyLevel level, const char* file, int line, const char* function);

    /// The header of the current message, which is always empty.
    [[nodiscard]] VyrString buildString() const { return {}; }

    /// The calling thread's buffer.
    operator std::ostream&();

    template <typename T>
    Notify& operator<<(const T& piece) {
        static_cast<std::ostream&>(*this) << piece;
        return *this;
    }

    Notify& operator<<(std::ostream& (*manipulator)(std::ostream&));

    /// Sets format flags on the buffer and returns those it had.
    int setf(int flags);

    /// Ends the message and routes it.
    [[nodiscard]] const Mode& end() const { return m_endMode; }

    /// Discards what has been composed.
    [[nodiscard]] const Mode& clearString() const { return m_clearMode; }

    /// Sends the next message to end, on whichever thread, to the log stream only.
    [[nodiscard]] const Mode& logOnly() const { return m_logOnlyMode; }

    [[nodiscard]] const Modifier& push() const { return m_pushModifier; }

    /// The stream gets the messages from this level up. It is not owned, and must be removed before it is destroyed:
    /// the library still logs after the program's static objects have gone.
    void addStream(std::ostream* stream, NotifyLevel level) { m_streams.insert(stream, level); }

    // Both are false for a stream that is not registered.
    bool removeStream(std::ostream* stream) { return m_streams.erase(stream); }
    bool setStreamNotifyLevel(std::ostream* stream, NotifyLevel level);

    /// Has the log stream write to this file.
    bool openLog(const VyrString& fileName, bool append = false);
    bool setLogNotifyLevel(NotifyLevel level) { return setStreamNotifyLevel(&m_logStream, level); }
    [[nodiscard]] LogStream& logStream() { return m_logStream; }

    /// The console.
    [[nodiscard]] std::ostream& outStream() { return *m_console; }

    /// The lowest level that the calling thread writes to the console.
    void setNotifyLevel(NotifyLevel level);
    [[nodiscard]] NotifyLevel getNotifyLevel() const;

    /// The level of the message that the calling thread is composing.
    void setOutputMode(NotifyLevel level);
    [[nodiscard]] NotifyLevel getOutputMode() const;

    /// With either flag set, an Error is thrown as std::runtime_error. The Logger sets both from the environment when
    /// it is first used, so ask for Logger::instance() before you change them.
    void setThrowOnError(bool enable) { m_throwOnError = enable; }
    void setBreakOnError(bool enable) { m_breakOnError = enable; }
    [[nodiscard]] bool getThrowOnError() const { return m_throwOnError; }
    [[nodiscard]] bool getBreakOnError() const { return m_breakOnError; }

    void setToLogOnly(bool enable) { m_isLogOnly.store(enable, std::memory_order_relaxed); }
    [[nodiscard]] bool getToLogOnly() const { return m_isLogOnly.load(std::memory_order_relaxed); }

    // The calling thread's stacks of selections. The bottom entry cannot be popped.
    void pushPrintSelection(const PrintSelection& selection, NotifyLevel level);
    bool popPrintSelection(NotifyLevel level);
    [[nodiscard]] PrintSelection getPrintSelection(NotifyLevel level) const;
    void pushPrintSelection(const PrintSelection& selection) { pushPrintSelection(selection, getOutputMode()); }
    bool popPrintSelection() { return popPrintSelection(getOutputMode()); }
    [[nodiscard]] PrintSelection getPrintSelection() const { return getPrintSelection(getOutputMode()); }

protected:
    ~Notify() override;

    // The error state and the text of the calling thread's buffer.
    void clear();
    [[nodiscard]] std::string str() const;
    void str(const std::string& text);

private:
    friend class Logger;

    void apply(Mode::Action action);
    void discardText();
    void endMessage(bool mayThrow);
    void writeToStreams(NotifyLevel level, const std::string& text);

    const Mode m_endMode{this, Mode::END};
    const Mode m_clearMode{this, Mode::CLEAR};
    const Modifier m_pushModifier{this, 0};
    const Mode m_logOnlyMode{this, Mode::LOG_ONLY};
    HashTable<std::ostream*, NotifyLevel> m_streams;
    LogStream m_logStream;
    std::atomic<bool> m_isLogOnly = false;
    bool m_isConfigured = false; ///< By a Logger.
    bool m_throwOnError = false;
    bool m_breakOnError = false;
    std::ostream* m_console;
    ReentrantMutex m_mutex{LockType::PLATFORM};
};

} // namespace vyr
