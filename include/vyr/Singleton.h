#pragma once

#include <vyr/Export.h>

#include <string>

namespace vyr {

/// The base of every process-wide service.
///
/// Create one with `new`: the SingletonManager owns it from then on, and at exit shuts it down and deletes it, those
/// with higher order numbers first. By convention a singleton has a static instance() that creates it on first use, and
/// a shutdown() that makes instance() forget it.
class VYR_EXPORT Singleton {
public:
    static constexpr int DEFAULT_ORDER = 1 << 30;

    explicit Singleton(int order = DEFAULT_ORDER);

    /// A copy is not registered, so it belongs to whoever made it.
    Singleton(const Singleton&) = default;
    Singleton& operator=(const Singleton&) = default;

    /// The order number.
    [[nodiscard]] int getPriority() const { return m_order; }

    virtual void shutdown() {}

    /// Implement it as `return classNameOf(__PRETTY_FUNCTION__);`.
    [[nodiscard]] virtual std::string getClassName() const = 0;

protected:
    virtual ~Singleton();

    /// Calls shutdown(), the first time only.
    void _shutdown();

    [[nodiscard]] static std::string classNameOf(const char* memberSignature);

private:
    friend class SingletonManager;

    int m_order;
    bool m_isDone = false;
};

} // namespace vyr
