/*
 * Formats log messages and either prints them at once or keeps them in the calling thread's log.
 * Kept messages carry the tick at which the call began, and flushLogs() merges those of all
 * threads by that tick into one file. Flushing copies the entries without removing them, so a
 * later flush writes them again along with newer ones, as far as the line limit allows.
 */
#include "vyr/scheduler/ThreadLog.h"

#include <vyr/Timer.h>
#include <vyr/scheduler/Thread.h>

#include "platform/Locale.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <span>

namespace vyr {

namespace {

constexpr const char* FILE_NAME = "thread_log.txt";
constexpr std::size_t MAX_LINES = 10000;

/// A message up to about this long is composed on the stack.
constexpr std::size_t USUAL_LENGTH = 1024;

[[maybe_unused]] const bool s_isWrittenOnAbort = (detail::setAbortLogWriter(&Thread::flushLogs), true);

void appendFormatted(std::pmr::string& text, const char* format, std::va_list arguments) {
    const platform::CLocaleScope locale;
    const std::size_t start = text.size();
    std::size_t length = USUAL_LENGTH;
    // The first pass has room for 1024 characters; if the text takes 3000, the second pass has
    // exactly that room and ends the loop. A formatting error counts as length 0, which leaves the
    // text as it was.
    for (std::size_t room = 0; length > room; text.resize(start + length)) {
        room = length;
        text.resize(start + room);
        // Each pass needs a fresh copy, as vsnprintf uses up the list.
        std::va_list copy;
        va_copy(copy, arguments);
        length = static_cast<std::size_t>(std::max(std::vsnprintf(text.data() + start, room + 1, format, copy), 0));
        va_end(copy);
    }
}

} // namespace

void ThreadLog::add(std::uint64_t tick, std::string_view text) {
    const std::lock_guard guard(m_lock);
    // The resource frees nothing before its own end, so the view stays valid after the lock is
    // released.
    auto* copy = static_cast<char*>(m_texts.allocate(text.size(), 1));
    m_entries.push_back({tick, {copy, text.copy(copy, text.size())}});
}

void ThreadLog::appendEntriesTo(std::vector<Entry>& result) {
    const std::lock_guard guard(m_lock);
    result.insert(result.end(), m_entries.begin(), m_entries.end());
}

constinit bool Thread::immediateLogging = true;

int Thread::log(const char* format, ...) {
    const std::uint64_t tick = Timer::getCurrentTick();
    Thread& thread = *getCurrentThread();
    char room[4 * USUAL_LENGTH];
    std::pmr::monotonic_buffer_resource memory(room, sizeof(room));

    std::pmr::string ownFormat('[' + std::to_string(thread.getId()) + "] ", &memory);
    for (ownFormat += format; ownFormat.ends_with('\n'); ownFormat.pop_back())
        std::cerr << std::string("ThreadLog: Removing trailing newlines from format ") + format;

    std::pmr::string line(&memory);
    std::va_list arguments;
    va_start(arguments, format);
    appendFormatted(line, ownFormat.c_str(), arguments);
    va_end(arguments);

    if (immediateLogging)
        std::cout << (line += '\n') << std::flush;
    else
        thread.m_log->add(tick, line);
    // Includes the newline that immediate logging appends.
    return static_cast<int>(line.size());
}

void Thread::flushLogs() {
    std::vector<ThreadLog::Entry> entries;
    for (std::size_t index = 0; const Thread* thread = getThread(index); ++index)
        thread->m_log->appendEntriesTo(entries);
    if (entries.empty())
        return;

    // Equal ticks keep the order of the threads.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    // Of 12000 entries, the oldest 2000 are dropped.
    const auto newest = std::span(entries).last(std::min(entries.size(), MAX_LINES));
    std::ofstream file(FILE_NAME);
    for (const ThreadLog::Entry& entry : newest)
        file << entry.text << '\n';

    if (file.flush())
        std::cout << "Wrote " << std::to_string(newest.size()) << " messages to " << FILE_NAME << std::endl;
    else
        std::cerr << "Unable to write " << FILE_NAME << std::endl;
}

} // namespace vyr
