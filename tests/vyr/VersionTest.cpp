/*
 * Pins down the library's version text, how version numbers pack into one integer and unpack
 * again, and which build options are off.
 */
#include <vyr/Version.h>

#include <gmock/gmock.h>

#include <array>

namespace vyr {
namespace {

TEST(Version, PacksAndPrints) {
    EXPECT_STREQ(vyrGetVersion(), "2.0.0.0-r10772 RC5");
    EXPECT_EQ(VYR_GET_VERSION(), 33554432u);
    EXPECT_EQ(VYR_CALC_VERSION(255, 2, 3, 4), 0xFF020304u);

    std::array<std::uint8_t, 4> bytes{};
    VYR_CONVERT_VERSION(0xFF020304u, &bytes[0], &bytes[1], &bytes[2], &bytes[3]);
    EXPECT_THAT(bytes, testing::ElementsAre(255, 2, 3, 4));
}

TEST(Version, KnowsItsBuildOptions) {
    std::vector<int> missing;
    for (int option = -1; option <= 19; ++option) {
        if (!isBuiltWith(static_cast<BuildConfiguration>(option)))
            missing.push_back(option);
    }
    EXPECT_THAT(missing, testing::ElementsAre(-1, 1, 3, 4, 6, 15, 18, 19));
}

} // namespace
} // namespace vyr
