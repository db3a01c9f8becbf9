/*
 * Answers questions about the library's version, build and configuration from constants fixed at
 * compile time. Versions travel either as four separate bytes or packed into one 32-bit number.
 */
#include <vyr/Version.h>

#include <vyr/Immortal.h>
#include <vyr/VyrString.h>

#include <algorithm>
#include <array>

// The four numbers come from the project's version in CMakeLists.txt.
namespace {

constexpr std::int32_t REVISION = 10772;
constexpr const char* RELEASE_TAG = "RC5";

} // namespace

std::uint32_t VYR_CALC_VERSION(std::uint8_t generation, std::uint8_t major, std::uint8_t minor, std::uint8_t patch) {
    return std::uint32_t(generation) << 24 | std::uint32_t(major) << 16 | std::uint32_t(minor) << 8 | patch;
}

// Undoes VYR_CALC_VERSION(). Each cast keeps the low byte of the shifted number: 0x04010702 >> 16
// is 0x0401, which leaves a major of 1. All four pointers are written to and must not be null.
void VYR_CONVERT_VERSION(std::uint32_t version, std::uint8_t* generation, std::uint8_t* major, std::uint8_t* minor,
                         std::uint8_t* patch) {
    *generation = static_cast<std::uint8_t>(version >> 24);
    *major = static_cast<std::uint8_t>(version >> 16);
    *minor = static_cast<std::uint8_t>(version >> 8);
    *patch = static_cast<std::uint8_t>(version);
}

std::uint32_t VYR_GET_VERSION() {
    return VYR_CALC_VERSION(VYR_GENERATION, VYR_MAJOR, VYR_MINOR, VYR_PATCH);
}

const char* vyrGetVersion() {
    // Formatted on the first call only. Later calls return the same text, which the caller must
    // not free.
    static vyr::Immortal<vyr::VyrString> s_text(vyr::VyrString::format("%d.%d.%d.%d-r%d %s", VYR_GENERATION, VYR_MAJOR,
                                                                       VYR_MINOR, VYR_PATCH, REVISION, RELEASE_TAG));
    return s_text->c_str();
}

std::uint8_t vyrGetGenerationVersion() {
    return VYR_GENERATION;
}

std::uint8_t vyrGetMajorVersion() {
    return VYR_MAJOR;
}

std::uint8_t vyrGetMinorVersion() {
    return VYR_MINOR;
}

std::uint8_t vyrGetPatchVersion() {
    return VYR_PATCH;
}

std::int32_t vyrGetRevision() {
    return REVISION;
}

const char* vyrGetLibraryName() {
    return "Vyr Library 64Bit";
}

const char* vyrGetCompanyName() {
    return "Tevlani";
}

const char* vyrGetBuildDate() {
    // Expanded when this source file is compiled, so a build that does not recompile it keeps the
    // older date.
    return __DATE__;
}

const char* vyrGetBuildTime() {
    return __TIME__;
}

namespace vyr {

bool isBuiltWith(BuildConfiguration configuration) {
    // The numeric values of the configurations that count as enabled; one that is not listed, such
    // as 1 or 3, gives false.
    constexpr std::array ENABLED = {0, 2, 5, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17};
    return std::find(ENABLED.begin(), ENABLED.end(), configuration) != ENABLED.end();
}

} // namespace vyr
