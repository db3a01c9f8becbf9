#pragma once

#include <vyr/Notify.h>
#include <vyr/ref_ptr.h>

namespace vyr {

/// What the layers below the scheduler keep for each thread.
///
/// A thread that the library starts owns one and holds a Scope on it while it runs. Every other thread shares that of
/// thread 0, which lives as long as the process.
struct VYR_EXPORT ThreadState {
    /// Makes a state the calling thread's own.
    class VYR_EXPORT Scope {
    public:
        explicit Scope(ThreadState& state);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        ThreadState* m_previous;
    };

    explicit ThreadState(int threadId) : id(threadId) {}

    [[nodiscard]] static ThreadState& current();
    [[nodiscard]] static ThreadState& mainThread();

    const int id;
    const ref_ptr<Notify::ThreadData> notifyData = new Notify::ThreadData;
    bool isRebindEnabled = true; ///< See Object::setEnableRebind().
    int loadDepth = 0;           ///< How many loads of descriptions are under way.
};

} // namespace vyr
