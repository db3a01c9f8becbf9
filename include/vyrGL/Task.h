#pragma once

#include <vyr/task/Task.h>

namespace vyrGL {

/// A task on thread 0 that saves all GL attributes and the current matrix when it starts and restores them when it
/// completes. Use it to group GL work, with GL kernels as its subtasks.
class VYR_EXPORT Task : public vyr::Task {
public:
    Task(const vyr::Name& name, vyr::Device* device);

protected:
    ~Task() override;

private:
    void pre(vyr::Task* task);
    void post(vyr::Task* task);

    const vyr::Callback1<vyr::Task*> m_preCallback = [this](vyr::Task* task) { pre(task); };
    const vyr::Callback1<vyr::Task*> m_postCallback = [this](vyr::Task* task) { post(task); };
};

} // namespace vyrGL
