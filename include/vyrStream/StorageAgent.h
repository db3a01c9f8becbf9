#pragma once

#include <vyr/Export.h>

#include <string>

namespace vyrStream {

class Serializable;

/// Names a class in archives, and creates its objects when they are read. Storage is the usual one.
///
/// An agent must outlive the archives that have met it.
class VYR_EXPORT StorageAgent {
public:
    virtual ~StorageAgent() = default;

    /// A default object, made with `new`, that the caller owns.
    [[nodiscard]] virtual Serializable* create() = 0;

    [[nodiscard]] const std::string& getClassName() const { return m_className; }

    /// The agent that the StorageManager has under this name, or null.
    [[nodiscard]] static StorageAgent* lookup(const std::string& className);

    /// Erases the first "::" that is followed by the suffix, together with it: "a::B::f" without "f" is "a::B". An
    /// empty suffix erases nothing.
    [[nodiscard]] static std::string stripClassName(const char* suffix, const char* fullName);

protected:
    explicit StorageAgent(const std::string& className) : m_className(className) {}

private:
    std::string m_className;
};

} // namespace vyrStream
