#pragma once

#include <vyr/task/Task.h>

namespace vyr::test {

/// Has a kernel prepare a global result before its jobs and commit it after them, for as long as it lives.
template <typename Result>
class RunWith {
public:
    RunWith(Task* kernel, Result* result)
        : m_kernel(kernel), m_prepare([result](Task*) { result->prepare(); }),
          m_commit([result](Task*) { result->commit(); }) {
        kernel->getStartEvent().addCallback(&m_prepare);
        kernel->getCompletionEvent().addCallback(&m_commit);
    }

    RunWith(const RunWith&) = delete;
    RunWith& operator=(const RunWith&) = delete;

    ~RunWith() {
        m_kernel->getStartEvent().removeCallback(&m_prepare);
        m_kernel->getCompletionEvent().removeCallback(&m_commit);
    }

private:
    Task* m_kernel;
    const Callback1<Task*> m_prepare;
    const Callback1<Task*> m_commit;
};

} // namespace vyr::test
