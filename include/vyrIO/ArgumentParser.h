#pragma once

#include <vyr/Referenced.h>
#include <vyr/Vector.h>

#include <iosfwd>
#include <string>
#include <utility>

namespace vyrIO {

/// Keeps a program's arguments and remembers which of them it has read. Hold it by ref_ptr.
///
/// It does not interpret values: an option's value is the argument after it.
///
///     if (parser->read("--verbose")) ...
///     if (!parser->reportUnreadArguments(std::cerr))
///         return EXIT_FAILURE;
class VYR_EXPORT ArgumentParser : public vyr::Referenced {
public:
    /// One argument as it was given, and whether the program has read it.
    class Argument {
    public:
        Argument() = default;
        explicit Argument(std::string text) : m_text(std::move(text)) {}

        [[nodiscard]] std::string getName() const { return m_text; }
        [[nodiscard]] bool isOption() const { return m_text.starts_with("--"); }
        [[nodiscard]] bool getHandled() const { return m_isHandled; }
        void setHandled(bool isHandled) { m_isHandled = isHandled; }

    private:
        std::string m_text;
        bool m_isHandled = false;
    };

    ArgumentParser() = default;

    /// The program's name counts as an argument; empty ones are left out.
    ArgumentParser(int argc, char** argv);

    /// The index of the first such argument from `start` on, or -1.
    [[nodiscard]] int find(const std::string& name, std::size_t start = 0) const;

    /// Marks the argument that find() gives as handled. False when there is none.
    bool read(const std::string& name, std::size_t start = 0);

    void addArgument(const char* text) { m_arguments.push_back(Argument(text)); }

    /// The index is not checked. The pointer is good until an argument is added.
    [[nodiscard]] Argument* getArgument(std::size_t index) { return &m_arguments[index]; }
    [[nodiscard]] std::size_t getNumArguments() const { return m_arguments.size(); }
    [[nodiscard]] char** getArgv() const { return m_argv; }

    /// Lists the options that were not handled, if there are any. True when there are none.
    bool reportUnreadArguments(std::ostream& stream) const;

protected:
    ~ArgumentParser() override = default;

private:
    static bool assignStringContent(const std::string& source, std::string& target);

    vyr::Vector<Argument> m_arguments;
    char** m_argv = nullptr;
};

} // namespace vyrIO
