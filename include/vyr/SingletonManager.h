#pragma once

#include <vyr/Referenced.h>
#include <vyr/Singleton.h>
#include <vyr/SpinLock.h>
#include <vyr/Vector.h>

namespace vyr {

/// Owns the singletons and takes them down when the process exits.
///
/// That happens after the static objects of the program, of its plug-ins and of the library itself have been destroyed,
/// so their destructors may use any service. Only registration is thread-safe.
class VYR_EXPORT SingletonManager : public Referenced {
public:
    static SingletonManager* instance();

    /// A copy lists the same singletons, but leaves them alone when it is destroyed.
    SingletonManager(const SingletonManager& other);
    SingletonManager& operator=(const SingletonManager&) = delete;

    /// Called by the singleton's constructor.
    void registerSingleton(Singleton* singleton);

    /// Deletes the singleton now, without shutting it down. Those of the late phase are refused.
    bool unregisterSingleton(Singleton* singleton);

    /// Shuts down and deletes the singletons, higher order numbers first, in two phases. The late one takes those below
    /// 10000 and those that the teardown itself brought to life. Only the first call does anything.
    void shutdown();

    [[nodiscard]] bool isShuttingDown() const { return m_isShuttingDown; }

    /// Lists the singletons on the standard error stream.
    void print() const;

private:
    friend Singleton;
    using List = VectorPOD<Singleton*>;

    SingletonManager() = default;

    void forget(Singleton* singleton);
    void takeDownLast(List& list);

    List m_early; ///< By ascending order number, as is the other.
    List m_late;
    bool m_hasChanged = false;
    bool m_isShuttingDown = false;
    SpinLock m_lock;
};

} // namespace vyr
