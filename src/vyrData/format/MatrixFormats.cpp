/*
 * Registers the formats of general, affine, 3x3 and symmetric matrices with their conversions. The
 * affine formats link the others: general matrices and 3x3 blocks both convert to and from them,
 * but not directly to each other. Transformers are found by the exact pair, so that route takes
 * two calls.
 */
#include <vyr/math/SPDMatrix3x3.h>

#include "vyrData/format/BuiltinFormats.h"
#include "vyrData/format/NumberTexts.h"

namespace vyrData::builtin {

namespace {

constexpr char MATRIX3_TEXT[] = "#, #, #,     #, #, #,     #, #, #,";
constexpr char MATRIX4_TEXT[] = "#, #, #, #,    #, #, #, #,    #, #, #, #,    #, #, #, #";

/// Leaves the rest of the target alone, be it padding or a translation.
constexpr auto COPY_BLOCK = [](auto& target, const auto& source) { vyr::detail::copyBlock3x3(target, source); };

template <template <typename> class Matrix>
auto addMatrix4x4Type(const char* type) {
    // No swap functions are passed, so both widths get null for them.
    const Widths<Matrix<float>, Matrix<double>> formats(type);
    addBothWays(formats.narrow, formats.wide, CAST);
    addTextForm(formats, PrintAs<MATRIX4_TEXT>(), ReadAs<MATRIX4_TEXT>());
    return formats;
}

void addSymmetricMatrixType() {
    const auto* symmetric = addFormat<vyr::SPDMatrix3x3>("SPDMatrix3x3", "default", nullptr, true);
    addTransformer(addTextFormat("SPDMatrix3x3"), symmetric, [](vyr::VyrString& text, const vyr::SPDMatrix3x3& matrix) {
        // Expanded to a full matrix first, so that all nine numbers of the pattern are printed,
        // the mirrored ones included.
        text = printNumbers(Pattern(MATRIX3_TEXT), vyr::Matrix3x3(matrix));
    });
}

} // namespace

void addMatrixFormats() {
    const auto general = addMatrix4x4Type<vyr::Matrix4x4T>("Matrix4x4");
    const auto affine = addMatrix4x4Type<vyr::AffineMatrix4x4T>("AffineMatrix4x4");
    // Conversions between kinds keep the width; changing both takes two steps.
    addBothWays(general.narrow, affine.narrow, CAST);
    addBothWays(general.wide, affine.wide, CAST);

    const Widths<vyr::Matrix3x3f, vyr::Matrix3x3> blocks("Matrix3x3");
    addBothWays(blocks.narrow, blocks.wide, COPY_BLOCK);
    addBothWays(blocks.narrow, affine.narrow, COPY_BLOCK);
    addBothWays(blocks.wide, affine.wide, COPY_BLOCK);
    // Text is one way here: a 3x3 matrix is printed but not read back.
    addTransformer(blocks.ascii, blocks.narrow, PrintAs<MATRIX3_TEXT>());
    addTransformer(blocks.ascii, blocks.wide, PrintAs<MATRIX3_TEXT>());

    addSymmetricMatrixType();
}

} // namespace vyrData::builtin
