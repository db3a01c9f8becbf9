/*
 * Prepares a process for fuzzing: it settles the environment, points the C++ streams at a buffer
 * that drops everything, and only then initializes the library, so that start-up already runs
 * under these settings.
 */
#include "Quiet.h"

#include <vyr/Init.h>
#include <vyr/Logger.h>

#include <cstdlib>
#include <iostream>
#include <streambuf>

namespace vyr::fuzz {

namespace {

class Discard : public std::streambuf {
protected:
    // Returning end-of-file would count as a failed write, so even an eof argument yields another
    // value.
    int overflow(int character) override { return traits_type::not_eof(character); }
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

} // namespace

void startQuietly() {
    // A static local is initialized once, and concurrent callers wait for it.
    static const bool s_started = [] {
        for (const char* variable : {"VYR_FILE_PATH", "VYR_PLUGIN_PATH", "VYR_COMPONENT_DEV_PATH", "VYR_REGISTRY",
                                     "VYR_LOG_ENABLE", "VYR_THROW_ON_ERROR", "VYR_BREAK_ON_ERROR"})
            unsetenv(variable);
        if (!std::getenv("VYR_FUZZ_VERBOSE")) {
            // Never destroyed: the library still writes while the process exits.
            auto* discard = new Discard;
            for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog})
                stream->rdbuf(discard);
            setenv("VYR_OUTPUT_LEVEL", "3", 1);
        }
        vyrCore::init();
        static_cast<void>(Logger::instance());
        return true;
    }();
    static_cast<void>(s_started);
}

} // namespace vyr::fuzz
