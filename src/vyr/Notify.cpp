/*
 * Collects a message in the calling thread's buffer and distributes it to the console and to
 * registered streams, the log file among them. message() takes the lock, records level and origin,
 * streams the text in and calls endMessage(), which joins prefix and text, resets the state for
 * the next message and then writes. Text streamed in directly goes the same way once Mode::END is
 * applied. Buffer, levels and print selections belong to the thread data, whereas the streams and
 * the throw settings are shared by all threads.
 */
#include <vyr/Notify.h>

#include <vyr/ThreadState.h>

#include "vyr/InstanceSlot.h"

#include <algorithm>
#include <iostream>
#include <locale>
#include <mutex>
#include <stdexcept>

namespace vyr {

namespace {

constexpr int ORDER = 10001;

struct NamedLevel {
    const char* text;
    int selectionMask;
};

// Indexed by the numeric value of a NotifyLevel, so the entries have to stay in the order of the
// enumerators.
constexpr std::array<NamedLevel, 4> NAMED_LEVELS = {{{"Debug", 10}, {"Info", 2}, {"Warning", 10}, {"Error", 14}}};

constinit InstanceSlot<Notify> s_instance;

Notify::ThreadData& threadData() {
    return *ThreadState::current().notifyData;
}

void write(std::ostream& stream, const std::string& text) {
    // Flushed with every message, so the text does not wait in the stream's buffer should the
    // program die.
    stream << text << std::flush;
}

} // namespace

Notify::ThreadData::ThreadData() {
    buffer.imbue(std::locale::classic());
    for (std::size_t level = 0; level < m_selections.size(); ++level) {
        const bool isNamed = level < NAMED_LEVELS.size();
        // Each list starts with one selection, which popPrintSelection() leaves in place. That is
        // why getPrintSelection() can call back() without a check.
        m_selections[level].push_back(isNamed ? PrintSelection(NAMED_LEVELS[level].selectionMask) : PrintSelection());
    }
}

VectorPOD<Notify::PrintSelection>& Notify::ThreadData::getSelections(NotifyLevel level) {
    // A level past the end of the array is held to the last slot, so unnamed levels share one list
    // of selections.
    return m_selections[std::min(static_cast<std::size_t>(level), m_selections.size() - 1)];
}

Notify* Notify::instance() {
    return s_instance.get([] { return new Notify(std::cerr); });
}

Notify::Notify(std::ostream& console) : Singleton(ORDER), m_console(&console) {
    // The log is an ordinary entry among the streams and is registered before a file is open;
    // openLog() only gives it somewhere to write.
    addStream(&m_logStream, NOTIFY_DEBUG);
}

Notify::~Notify() {
    s_instance.forget(this);
}

void Notify::shutdown() {
    s_instance.forget(this);
}

std::string Notify::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

// The lock is taken from the start, because threads that the library did not start share one buffer.
void Notify::message(NotifyLevel level, const char* file, int line, const char* function, const VyrString& text) {
    // The guard stays until endMessage() has written, so other callers of message() cannot mix
    // their text into this one.
    const std::lock_guard guard(m_mutex);
    setDebugStrings(level, file, line, function);
    *this << text;
    endMessage(true);
}

void Notify::debug(const char* file, int line, const char* function, const VyrString& text) {
    message(NOTIFY_DEBUG, file, line, function, text);
}

void Notify::info(const char* file, int line, const char* function, const VyrString& text) {
    message(NOTIFY_INFO, file, line, function, text);
}

void Notify::warning(const char* file, int line, const char* function, const VyrString& text) {
    message(NOTIFY_WARNING, file, line, function, text);
}

void Notify::error(const char* file, int line, const char* function, const VyrString& text) {
    message(NOTIFY_ERROR, file, line, function, text);
}

void Notify::errorWithoutThrow(const VyrString& text) {
    const std::lock_guard guard(m_mutex);
    setDebugStrings(NOTIFY_ERROR, "", 0, "");
    *this << text;
    endMessage(false);
}

VyrString Notify::setDebugStrings(NotifyLevel level, const char* file, int line, const char* function) {
    const auto index = static_cast<std::size_t>(level);
    ThreadData& data = threadData();
    data.currentLevel = level;
    data.levelText = index < NAMED_LEVELS.size() ? NAMED_LEVELS[index].text : "";
    data.line = line > 0 ? line : -1;
    data.file = file ? file : "";
    data.function = function ? function : "";
    return buildString();
}

Notify::operator std::ostream&() {
    return threadData().buffer;
}

Notify& Notify::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    manipulator(threadData().buffer);
    return *this;
}

int Notify::setf(int flags) {
    return threadData().buffer.setf(static_cast<std::ios::fmtflags>(flags));
}

bool Notify::setStreamNotifyLevel(std::ostream* stream, NotifyLevel level) {
    const auto entry = m_streams.find(stream);
    // A stream that has not been registered is not added here; the caller just gets false.
    if (entry == m_streams.end())
        return false;
    entry->value = level;
    return true;
}

bool Notify::openLog(const VyrString& fileName, bool append) {
    if (!m_logStream.open(fileName, append))
        return false;
    m_logStream.appendOutputMode(LogStream::TO_FILE);
    return true;
}

void Notify::setNotifyLevel(NotifyLevel level) {
    threadData().consoleLevel = level;
}

Notify::NotifyLevel Notify::getNotifyLevel() const {
    return threadData().consoleLevel;
}

void Notify::setOutputMode(NotifyLevel level) {
    threadData().currentLevel = level;
}

Notify::NotifyLevel Notify::getOutputMode() const {
    return threadData().currentLevel;
}

void Notify::pushPrintSelection(const PrintSelection& selection, NotifyLevel level) {
    threadData().getSelections(level).push_back(selection);
}

bool Notify::popPrintSelection(NotifyLevel level) {
    VectorPOD<PrintSelection>& selections = threadData().getSelections(level);
    // The last selection is the thread's default for the level, so it is kept and the result is
    // false.
    if (selections.size() < 2)
        return false;
    selections.pop_back();
    return true;
}

Notify::PrintSelection Notify::getPrintSelection(NotifyLevel level) const {
    return threadData().getSelections(level).back();
}

void Notify::clear() {
    // This resets the error flags of the stream only. The text stays until str("") replaces it,
    // which is why discardText() calls both.
    threadData().buffer.clear();
}

std::string Notify::str() const {
    return threadData().buffer.str();
}

void Notify::str(const std::string& text) {
    threadData().buffer.str(text);
    // Setting the text leaves the write position at its start. After "abc", writing "d" would give
    // "dbc" without this seek, and gives "abcd" with it.
    threadData().buffer.seekp(0, std::ios::end);
}

void Notify::apply(Mode::Action action) {
    switch (action) {
    case Mode::END:
        return endMessage(true);
    case Mode::CLEAR:
        return discardText();
    case Mode::LOG_ONLY:
        return setToLogOnly(true);
    }
}

void Notify::discardText() {
    clear();
    str("");
}

void Notify::endMessage(bool mayThrow) {
    // message() and errorWithoutThrow() hold m_mutex already when they arrive here, so it has to
    // be a mutex that the same thread can lock again.
    const std::lock_guard guard(m_mutex);
    // Level and text are taken first, because the steps below empty the buffer and drop a print
    // selection.
    const NotifyLevel level = getOutputMode();
    const std::string text = buildString() + str();

    // The next message starts afresh even if a stream throws, or logs in its turn.
    const bool isLogOnly = m_isLogOnly.exchange(false, std::memory_order_relaxed);
    discardText();
    // A pushed selection therefore lasts for one message of its level, after which the one beneath
    // it applies again.
    popPrintSelection(level);
    m_logStream.clear(); // A file that would not open, or a callback that threw, does not silence it for good.

    // Either setting makes an error throw. The streams are served before that, and the text goes
    // to std::cerr whatever the console level or the log-only mark says.
    if (level == NOTIFY_ERROR && mayThrow && (m_throwOnError || m_breakOnError)) {
        writeToStreams(level, text);
        std::cerr << "About to throw exception with message \n" << text << "\n" << std::endl;
        throw std::runtime_error(text);
    }
    // A log-only message skips the console, the other streams and the level checks.
    if (isLogOnly)
        return write(m_logStream, text);
    // This compares with the console level of the calling thread; each stream in writeToStreams()
    // has its own lowest level instead.
    if (getNotifyLevel() <= level)
        write(*m_console, text);
    writeToStreams(level, text);
}

void Notify::writeToStreams(NotifyLevel level, const std::string& text) {
    for (const auto& [stream, lowestLevel] : m_streams) {
        if (lowestLevel <= level)
            write(*stream, text);
    }
}

} // namespace vyr
