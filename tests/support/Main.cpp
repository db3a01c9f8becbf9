#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);

    // A child starts the program anew, so it finds the library as a client's process would.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    for (const char* variable : {"VYR_OUTPUT_LEVEL", "VYR_THROW_ON_ERROR", "VYR_BREAK_ON_ERROR", "VYR_LOG_ENABLE",
                                 "VYR_LOG_FILE", "VYR_LOG_OVERWRITE", "VYR_LOG_LEVEL", "VYR_FILE_PATH",
                                 "VYR_PLUGIN_PATH", "VYR_COMPONENT_DEV_PATH", "VYR_REGISTRY"})
        unsetenv(variable);

    return RUN_ALL_TESTS();
}
