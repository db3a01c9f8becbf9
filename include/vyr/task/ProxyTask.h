#pragma once

#include <vyr/task/Task.h>

namespace vyr {

/// Stands in the graph for a task that lives elsewhere, which it executes as its work and keeps alive.
///
/// When a rebind finds the target, the target's parameters are bound to the proxy's of the same names. Paths lead
/// through the proxy into its target. Several proxies take turns at one target, but its own group must not run it
/// meanwhile.
class VYR_EXPORT ProxyTask : public Task {
public:
    [[nodiscard]] static Model* ClassModel();

    /// Named after the target. Throws for null.
    explicit ProxyTask(Task* target);

    /// Without a target it does nothing.
    ProxyTask(const Name& name, Task* target);

    /// Each rebind looks the path up, until it has been found once.
    ProxyTask(const Name& name, const Path& targetPath);

    [[nodiscard]] Task* getTarget() const { return m_target; }

    /// Also forgets the path.
    void setTarget(Task* target);

    void rebind() override;

    /// The proxy itself answers only to the empty path with its own model.
    [[nodiscard]] Object* getResourceImpl(const Path& path, Model* model) override;

protected:
    ~ProxyTask() override = default;

    void run() override;
    void recordTimings() override;
    void releaseTargets() override;

private:
    void findTarget();

    Path m_targetPath;
    ref_ptr<Task> m_target;
    Timings m_targetTimings; ///< Another proxy may be running the target again before these are reported.
};

} // namespace vyr
