#pragma once

#include <vyr/ThreadState.h>

#include <thread>
#include <vector>

namespace vyr::test {

/// Runs `body(index)` on that many threads, each with a library id of its own from 1 up, and waits for them all.
template <typename Body>
void onLibraryThreads(int count, Body body) {
    std::vector<std::jthread> threads;
    for (int index = 0; index < count; ++index) {
        threads.emplace_back([&body, index] {
            ThreadState state(index + 1);
            const ThreadState::Scope scope(state);
            body(index);
        });
    }
}

} // namespace vyr::test
