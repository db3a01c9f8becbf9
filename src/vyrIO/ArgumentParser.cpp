/*
 * Collects the command line's arguments and tracks which have been read. Call
 * reportUnreadArguments after the reads, since it lists the options that read has not marked.
 */
#include <vyrIO/ArgumentParser.h>

#include <ostream>

namespace vyrIO {

ArgumentParser::ArgumentParser(int argc, char** argv) : m_argv(argv) {
    for (int i = 0; i < argc; ++i) {
        // Empty arguments are dropped, so positions in m_arguments need not match those in argv.
        if (*argv[i] != '\0')
            addArgument(argv[i]);
    }
}

int ArgumentParser::find(const std::string& name, std::size_t start) const {
    for (std::size_t i = start; i < m_arguments.size(); ++i) {
        if (m_arguments[i].getName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool ArgumentParser::read(const std::string& name, std::size_t start) {
    // Marks just the first match from start on; a repeated option needs another read with a later
    // start.
    const int index = find(name, start);
    if (index < 0)
        return false;
    getArgument(static_cast<std::size_t>(index))->setHandled(true);
    return true;
}

bool ArgumentParser::reportUnreadArguments(std::ostream& stream) const {
    std::string unread;
    for (const Argument& argument : m_arguments) {
        if (argument.isOption() && !argument.getHandled())
            unread += argument.getName() + " ";
    }
    if (!unread.empty())
        stream << "The following given command line arguments have not been parsed: " << unread << std::endl;
    // True means that no option was left over. Plain arguments are not reported.
    return unread.empty();
}

bool ArgumentParser::assignStringContent(const std::string& source, std::string& target) {
    target = source;
    return true;
}

} // namespace vyrIO
