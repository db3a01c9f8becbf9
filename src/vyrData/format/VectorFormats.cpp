/*
 * Registers the formats of two-, three- and four-component vectors, each in a narrow and a wide
 * form, together with the conversions among them. addVectorFormats runs addVectorTypes once per
 * size, which adds real, signed and unsigned vectors through addVectorType and lets scalars spread
 * over the real ones. The pattern texts serve as template arguments, so each size prints with its
 * own separators. The Octave column comes last, because it looks up the Vec3 formats registered
 * before it.
 */
#include <vyrData/format/TypeOf.h>

#include "vyrData/format/BuiltinFormats.h"
#include "vyrData/format/NumberTexts.h"

namespace vyrData::builtin {

using vyr::VecT;
using vyr::VyrString;

namespace {

constexpr char VEC2_TEXT[] = "#, #";
constexpr char VEC3_TEXT[] = "#, #, #";
constexpr char VEC4_TEXT[] = "#, #, #, #";

/// A text of one number gives it to every component.
constexpr auto READ_VECTOR = []<typename T, std::size_t N>(VecT<T, N>& vector, const VyrString& text) {
    NumberReader reader(withoutBlanks(text));
    // "2" read into three components gives 2, 2, 2 and returns below, while "1, 2, 3" starts as 1,
    // 1, 1 and has the later components overwritten.
    vector = VecT<T, N>(reader.read<T>());
    if (reader.isAtEnd())
        return;
    for (std::size_t i = 1; i < N; ++i) {
        // With the blanks gone, the one skipped character is the separator between two numbers.
        reader.skip(1);
        vector[i] = reader.read<T>();
    }
};

constexpr auto SPREAD = []<typename T, std::size_t N>(VecT<T, N>& vector, auto number) {
    vector = VecT<T, N>(static_cast<T>(number));
};

template <typename Narrow, typename Wide, std::size_t N, const char* TEXT>
auto addVectorType() {
    // Three components take the same byte swap as four; only pairs have their own.
    const Widths<VecT<Narrow, N>, VecT<Wide, N>> formats(TYPE_NAME<VecT<Wide, N>>,
                                                         N == 2 ? Swap2x32Function : Swap4x32Function,
                                                         N == 2 ? Swap2x64Function : Swap4x64Function);
    addBothWays(formats.narrow, formats.wide, CAST);
    addTextForm(formats, PrintAs<TEXT>(), READ_VECTOR);
    return formats;
}

template <typename Vector>
void addFromScalars(const Format<Vector>* target) {
    // Only the real vectors come here, so a single integer or real converts to them but not to the
    // integer vectors.
    addFromIntegers(target, SPREAD);
    addTransformer(target, findFormat<float>("Real"), SPREAD);
    addTransformer(target, findFormat<double>("Real"), SPREAD);
}

template <std::size_t N, const char* TEXT>
void addVectorTypes() {
    const auto reals = addVectorType<float, double, N, TEXT>();
    addFromScalars(reals.narrow);
    addFromScalars(reals.wide);
    addVectorType<std::int32_t, std::int64_t, N, TEXT>();
    addVectorType<std::uint32_t, std::uint64_t, N, TEXT>();
}

void addOctaveColumn() {
    const auto print = [](VyrString& text, const auto& vector) {
        text = VyrString::format("%e\n%e\n%e\n", vector.x(), vector.y(), vector.z());
    };
    const TextFormat* octave = addTextFormat("Vec3", "Octave");
    addTransformer(octave, findFormat<vyr::Vec3f>("Vec3"), print);
    addTransformer(octave, findFormat<vyr::Vec3>("Vec3"), print);
}

} // namespace

void addVectorFormats() {
    addVectorTypes<2, VEC2_TEXT>();
    addVectorTypes<3, VEC3_TEXT>();
    addVectorTypes<4, VEC4_TEXT>();
    addOctaveColumn();
}

} // namespace vyrData::builtin
