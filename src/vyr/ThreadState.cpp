/*
 * Keeps a thread-local pointer to the current state. A Scope swaps its own state in and puts the
 * previous one back, so scopes nest and must end in reverse order, on the thread that opened them.
 */
#include <vyr/ThreadState.h>

#include <vyr/Immortal.h>

#include <utility>

namespace vyr {

namespace {

constinit thread_local ThreadState* s_current = nullptr;

} // namespace

ThreadState::Scope::Scope(ThreadState& state) : m_previous(std::exchange(s_current, &state)) {}

ThreadState::Scope::~Scope() {
    s_current = m_previous;
}

ThreadState& ThreadState::current() {
    // Threads outside any scope share this one state.
    return s_current ? *s_current : mainThread();
}

ThreadState& ThreadState::mainThread() {
    static Immortal<ThreadState> s_state(0);
    return *s_state;
}

} // namespace vyr
