#include <cstdio>

// A library that registers nothing, and says when it is unloaded.

extern "C" [[gnu::visibility("default")]] int answer() {
    return 42;
}

[[gnu::destructor]] static void sayGoodbye() {
    std::fputs("unloaded, ", stderr);
}
