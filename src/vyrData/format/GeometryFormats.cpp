/*
 * Registers the formats of lines, planes and bounds of one to three dimensions, each in a 32-bit
 * and a 64-bit width. Types that consist of two ends share addPairType, which derives the byte
 * swaps from the size and the text form from a pattern.
 */
#include <vyr/math/Bound.h>
#include <vyr/math/Line.h>
#include <vyr/math/Plane.h>

#include "vyrData/format/BuiltinFormats.h"
#include "vyrData/format/NumberTexts.h"

namespace vyrData::builtin {

using vyr::BoundT;

namespace {

constexpr char LINE_TEXT[] = "#, #, # -> #, #, #";
constexpr char BOUND1_TEXT[] = "#:#";
// The whole first end comes before the second: the integer ends (1, 2) and (3, 4) print as
// "1,2:3,4".
constexpr char BOUND2_TEXT[] = "#,#:#,#";
constexpr char BOUND3_TEXT[] = "#,#,#:#,#,#";

// Converts each end as a whole, which suits ends that are single numbers.
constexpr auto CAST_ENDS = [](auto& target, const auto& source) {
    CAST(target[0], source[0]);
    CAST(target[1], source[1]);
};

/// Leaves the padding of the two points alone.
constexpr auto CAST_COORDINATES = [](auto& target, const auto& source) {
    for (std::size_t i = 0; i < 3; ++i) {
        CAST(target[0][i], source[0][i]);
        CAST(target[1][i], source[1][i]);
    }
};

template <typename Narrow, typename Wide, const char* TEXT>
Widths<Narrow, Wide> addPairType(const char* type) {
    // Counts padding too. Two doubles are 2 words and two pairs of doubles are 4; any other size
    // takes the 8-word swaps, which fit two points padded to four words each. The count comes from
    // Wide but also picks the narrow swap, so Narrow must have as many 4-byte words as Wide has
    // 8-byte ones.
    constexpr std::size_t NUM_WORDS = sizeof(Wide) / sizeof(std::uint64_t);
    const Widths<Narrow, Wide> formats(
        type, NUM_WORDS == 2 ? Swap2x32Function : (NUM_WORDS == 4 ? Swap4x32Function : Swap8x32Function),
        NUM_WORDS == 2 ? Swap2x64Function : (NUM_WORDS == 4 ? Swap4x64Function : Swap8x64Function));
    addTextForm(formats, PrintAs<TEXT>(), ReadAs<TEXT>());
    return formats;
}

/// Of all the bounds, only "Bound3", "Bound1i" and "Bound1u" convert between their widths.
template <typename Narrow, typename Wide>
void addBoundTypes(const char* type1, const char* type2, const char* type3) {
    const auto bound1 = addPairType<BoundT<Narrow>, BoundT<Wide>, BOUND1_TEXT>(type1);
    addPairType<BoundT<vyr::Vec2T<Narrow>>, BoundT<vyr::Vec2T<Wide>>, BOUND2_TEXT>(type2);
    const auto bound3 = addPairType<BoundT<vyr::Vec3T<Narrow>>, BoundT<vyr::Vec3T<Wide>>, BOUND3_TEXT>(type3);
    if constexpr (std::floating_point<Wide>)
        addBothWays(bound3.narrow, bound3.wide, CAST_COORDINATES);
    else
        addBothWays(bound1.narrow, bound1.wide, CAST_ENDS);
}

} // namespace

void addGeometryFormats() {
    const auto lines = addPairType<vyr::Linef, vyr::Line, LINE_TEXT>("Line");
    addBothWays(lines.narrow, lines.wide, CAST_COORDINATES);

    // Planes convert to nothing, not even to their text format.
    Widths<vyr::Planef, vyr::Plane>("Plane", Swap4x32Function, Swap4x64Function);

    // Nothing here converts between the real, signed and unsigned families.
    addBoundTypes<float, double>("Bound1", "Bound2", "Bound3");
    addBoundTypes<std::int32_t, std::int64_t>("Bound1i", "Bound2i", "Bound3i");
    addBoundTypes<std::uint32_t, std::uint64_t>("Bound1u", "Bound2u", "Bound3u");
}

} // namespace vyrData::builtin
