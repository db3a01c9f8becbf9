#include <vyr/task/Task.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// A library that makes one kind of task on request, and registers nothing. Built for another device it must never be
// asked to make one.

#ifndef VYR_TEST_DEVICE_TYPE
#define VYR_TEST_DEVICE_TYPE 0
#endif

extern "C" [[gnu::visibility("default")]] std::int32_t deviceType() {
    return VYR_TEST_DEVICE_TYPE;
}

extern "C" [[gnu::visibility("default")]] vyr::Task* create(vyr::Device* device, std::size_t argument) {
    if (VYR_TEST_DEVICE_TYPE != 0)
        std::abort();
    return new vyr::Task("made " + std::to_string(argument), device);
}
