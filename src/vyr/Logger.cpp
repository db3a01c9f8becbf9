/*
 * Hands log messages to the shared Notify object and sets that object up from environment
 * variables. instance() makes the Logger on demand and configures whatever Notify it finds without
 * settings, so one that is recreated in the teardown gets them as well. The level methods pass
 * their arguments straight on, while a Line offers a stream for text that LineSender then sends as
 * one message.
 */
#include <vyr/Logger.h>

#include <vyr/Immortal.h>
#include <vyr/SingletonManager.h>
#include <vyrIO/FileSystem.h>

#include "vyr/InstanceSlot.h"

#include <cstdlib>
#include <iostream>
#include <locale>

namespace vyr {

namespace {

// SingletonManager takes singletons from the back of a list sorted by order, so this value puts
// the Logger ahead of Notify, which has 10001 and is still needed by it.
constexpr int ORDER = 10002;

// Constant initialisation makes the slot usable before dynamic initialisers run, so static
// constructors elsewhere can already log.
constinit InstanceSlot<Logger> s_instance;

/// A value that is no number reads as 0.
long readNumber(const char* variable, long whenUnset) {
    const char* value = std::getenv(variable);
    // Only an unset variable gives whenUnset. One that starts with digits counts up to the first
    // other character, so "3x" reads as 3.
    return value ? std::strtol(value, nullptr, 10) : whenUnset;
}

Notify::NotifyLevel readLevel(const char* variable, Notify::NotifyLevel fallback) {
    const long level = readNumber(variable, fallback);
    // The range check comes before the cast, so a number outside debug to error ends in the
    // fallback and not in an unnamed level.
    const bool isNamed = level >= Notify::NOTIFY_DEBUG && level <= Notify::NOTIFY_ERROR;
    return isNamed ? static_cast<Notify::NotifyLevel>(level) : fallback;
}

VyrString readLogName() {
    const char* value = std::getenv("VYR_LOG_FILE");
    VyrString name = value ? value : "log";
    // One quote is taken off each end, independently of the other. A lone quote leaves an empty
    // name, which the second test handles.
    if (name.starts_with('"'))
        name.erase(0, 1);
    if (name.ends_with('"'))
        name.pop_back();
    return name;
}

VyrString firstFreeName(const VyrString& name) {
    for (unsigned number = 1;; ++number) {
        // The name "log" gives log.0001, then log.0002; the number is padded to four digits and
        // simply grows wider after 9999.
        VyrString candidate = VyrString::format("%s.%04u", name.c_str(), number);
        if (!vyrIO::FileSystem::exists(candidate) && !vyrIO::FileSystem::isLink(candidate))
            return candidate;
    }
}

/// A message late in the teardown has the log opened again. It then goes on in the file that this process has written.
void openLogFile(Notify& notify, bool isLate) {
    static Immortal<VyrString> s_lastOpened;
    static bool s_hasFailed = false;
    if (isLate && s_hasFailed)
        return;

    // Late in the teardown the earlier name is used again and appended to. Without an earlier
    // name, one is chosen just as at the start.
    const bool goesOn = isLate && !s_lastOpened->empty();
    VyrString name = *s_lastOpened;
    if (!goesOn)
        name = readNumber("VYR_LOG_OVERWRITE", 0) != 0 ? readLogName() : firstFreeName(readLogName());
    s_hasFailed = !notify.openLog(name, goesOn);
    if (s_hasFailed)
        std::cerr << "Logger: *** Unable to open logfile: " << name << " ***" << std::endl;
    else
        *s_lastOpened = name;

    // The Notify constructor registers its log stream at NOTIFY_DEBUG already, so only a different
    // level has to be set.
    if (const auto level = readLevel("VYR_LOG_LEVEL", Notify::NOTIFY_DEBUG); level != Notify::NOTIFY_DEBUG)
        notify.setLogNotifyLevel(level);
}

} // namespace

Logger* Logger::instance() {
    Logger* logger = s_instance.get([] { return new Logger; });
    // A Logger that the teardown brought back outlives the router it was made for.
    if (Notify& notify = *logger->getNotify(); !notify.m_isConfigured)
        configure(notify);
    return logger;
}

Logger::Logger() : Singleton(ORDER) {
    configure(*getNotify());
}

void Logger::configure(Notify& notify) {
    // Late in the teardown nobody is left to catch an Error, nor to turn throwing off again.
    const bool isLate = SingletonManager::instance()->isShuttingDown();
    notify.setThrowOnError(!isLate && readNumber("VYR_THROW_ON_ERROR", 1) != 0);
    notify.setBreakOnError(!isLate && readNumber("VYR_BREAK_ON_ERROR", 0) != 0);
    if (readNumber("VYR_LOG_ENABLE", 0) != 0)
        openLogFile(notify, isLate);
    notify.setNotifyLevel(readLevel("VYR_OUTPUT_LEVEL", Notify::NOTIFY_WARNING));
    // Set last, so a configuration cut short by an exception is tried again by the next
    // instance().
    notify.m_isConfigured = true;
}

Logger::~Logger() {
    s_instance.forget(this);
}

// From here on instance() must not hand out this object, which is about to be deleted. The
// destructor does the same for a Logger that is deleted without a shutdown.
void Logger::shutdown() {
    s_instance.forget(this);
}

std::string Logger::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

void Logger::debug(const char* file, int line, const char* function, const VyrString& text) {
    getNotify()->debug(file, line, function, text);
}

void Logger::info(const char* file, int line, const char* function, const VyrString& text) {
    getNotify()->info(file, line, function, text);
}

void Logger::warning(const char* file, int line, const char* function, const VyrString& text) {
    getNotify()->warning(file, line, function, text);
}

void Logger::error(const char* file, int line, const char* function, const VyrString& text) {
    getNotify()->error(file, line, function, text);
}

VyrString Logger::setDebugStrings(Notify::NotifyLevel level, const char* file, int line, const char* function) {
    return getNotify()->setDebugStrings(level, file, line, function);
}

namespace detail {

Line::Line() {
    m_stream.imbue(std::locale::classic());
}

// The operator & binds more loosely than <<, so a whole chain of insertions has run before the
// line is sent. The cast requires that the stream really is a std::ostringstream.
void LineSender::operator&(std::ostream& line) const {
    VyrString text = static_cast<std::ostringstream&>(line).str();
    if (!text.ends_with('\n'))
        text += '\n';
    Logger::instance()->getNotify()->message(level, "", -1, "", text);
}

} // namespace detail
} // namespace vyr
