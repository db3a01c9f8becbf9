#pragma once

#include <vyr/Export.h>

#include <cstdint>

extern "C" {

/// Packs a version into one number that compares in the right order.
VYR_EXPORT std::uint32_t VYR_CALC_VERSION(std::uint8_t generation, std::uint8_t major, std::uint8_t minor,
                                          std::uint8_t patch);

/// Unpacks one.
VYR_EXPORT void VYR_CONVERT_VERSION(std::uint32_t version, std::uint8_t* generation, std::uint8_t* major,
                                    std::uint8_t* minor, std::uint8_t* patch);

/// The packed version of the library that is loaded.
VYR_EXPORT std::uint32_t VYR_GET_VERSION();

/// The version, revision and release tag, as in "2.0.0.0-r10772 RC5". All texts here live as long as the process.
VYR_EXPORT const char* vyrGetVersion();

VYR_EXPORT std::uint8_t vyrGetGenerationVersion();
VYR_EXPORT std::uint8_t vyrGetMajorVersion();
VYR_EXPORT std::uint8_t vyrGetMinorVersion();
VYR_EXPORT std::uint8_t vyrGetPatchVersion();
VYR_EXPORT std::int32_t vyrGetRevision();
VYR_EXPORT const char* vyrGetLibraryName();
VYR_EXPORT const char* vyrGetCompanyName();
VYR_EXPORT const char* vyrGetBuildDate();
VYR_EXPORT const char* vyrGetBuildTime();
}

namespace vyr {

/// The kit's build options, which this library knows by number only.
enum BuildConfiguration : int {
    BUILD_OPTION_0,
    BUILD_OPTION_1,
    BUILD_OPTION_2,
    BUILD_OPTION_3,
    BUILD_OPTION_4,
    BUILD_OPTION_5,
    BUILD_OPTION_6,
    BUILD_OPTION_7,
    BUILD_OPTION_8,
    BUILD_OPTION_9,
    BUILD_OPTION_10,
    BUILD_OPTION_11,
    BUILD_OPTION_12,
    BUILD_OPTION_13,
    BUILD_OPTION_14,
    BUILD_OPTION_15,
    BUILD_OPTION_16,
    BUILD_OPTION_17,
    BUILD_OPTION_18,
};

[[nodiscard]] VYR_EXPORT bool isBuiltWith(BuildConfiguration configuration);

} // namespace vyr
