/*
 * Checks 3x3 rotation matrices against quaternions and Eigen: conversion both ways, the ways to
 * build a rotation, products, element order and comparison. Random quaternions are turned into
 * matrices and back, while the product tests use arbitrary elements, so that a wrong order or a
 * half-overwritten operand shows up.
 */
#include "Oracle.h"

namespace vyr::test {
namespace {

TEST(OrthoMatrix3x3, GoesFromAQuaternionAndBack) {
    Samples samples;
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        const Quat q = samples.rotation();
        const Vec3 v = samples.vector();
        OrthoMatrix3x3 m;
        (q * 3).get(m);
        ASSERT_TRUE(rotatesLike(m, toEigen(q)));
        ASSERT_TRUE(isNear(m.preMult(v), toEigen(q) * toEigen(v)));
        // The matrix acts on row vectors, so preMult turns v as the quaternion does, and
        // multiplying from the other side applies the inverse turn.
        ASSERT_TRUE(isNear(m * v, toEigen(q).inverse() * toEigen(v)));

        Eigen::Index largest = 0;
        toEigen(q).coeffs().cwiseAbs().maxCoeff(&largest);
        // Of q and -q, the conversion returns the one whose component of largest magnitude is
        // positive. The index fits both types because both count x, y, z, w.
        ASSERT_TRUE(isNear(Quat().set(m), toEigen(q[largest] > 0 ? q : -q)));
    }
    EXPECT_TRUE(OrthoMatrix3x3(Quat(0, 0, 0, 0)).isIdentity());
}

TEST(OrthoMatrix3x3, OfEquallyLargeComponentsTheFirstOfWxyzIsPositive) {
    const double half = std::sqrt(0.5);
    // All four components have magnitude 0.5 here, and w wins the tie. In the next two cases w is
    // 0, so x and then y is the positive one.
    EXPECT_EQ(OrthoMatrix3x3(0, 0, 1, 1, 0, 0, 0, 1, 0).get(), Quat(-0.5, -0.5, -0.5, 0.5));
    EXPECT_TRUE(isNear(OrthoMatrix3x3(0, -1, 0, -1, 0, 0, 0, 0, -1).get(), toEigen(Quat(half, -half, 0, 0))));
    EXPECT_TRUE(isNear(OrthoMatrix3x3(-1, 0, 0, 0, 0, -1, 0, -1, 0).get(), toEigen(Quat(0, half, -half, 0))));
}

TEST(OrthoMatrix3x3, BuildsTheRotationsThatAQuaternionDoes) {
    const Vec3 a(1, 2, 3);
    const Vec3 b(0, -1, 2);
    OrthoMatrix3x3 m;
    m.setRotate(1, 1, 2, 3);
    EXPECT_TRUE(rotatesLike(m, turn(1, a)));
    m.setRotate(2, b);
    EXPECT_TRUE(rotatesLike(m, turn(2, b)));
    m.setRotate(a, b);
    EXPECT_TRUE(rotatesLike(m, toEigen(Quat(a, b))));
    // The turns apply in the order of the arguments, which puts the first one rightmost in Eigen's
    // product.
    m.setRotate(1, a, 2, b, 3, a + b);
    EXPECT_TRUE(rotatesLike(m, turn(3, a + b) * turn(2, b) * turn(1, a)));
}

TEST(OrthoMatrix3x3, ProductsAreRightWhicheverOperandTakesTheResult) {
    using M = OrthoMatrix3x3;
    Samples samples;
    const auto a = samples.matrix<M>();
    const auto b = samples.matrix<M>();
    // Every case starts from a fresh copy of a, so one change cannot affect the next.
    const auto fromA = [&](auto change) {
        M m = a;
        change(m);
        return elementsOf(m);
    };
    const Eigen::Matrix3d ab = elementsOf(a) * elementsOf(b);
    const Eigen::Matrix3d ba = elementsOf(b) * elementsOf(a);
    const Eigen::Matrix3d aa = elementsOf(a) * elementsOf(a);

    EXPECT_TRUE(isNear(fromA([&](M& m) { m.postMult(b); }), ab));
    // When the target is also an operand, elements written early must not be read again as input.
    EXPECT_TRUE(isNear(fromA([&](M& m) { m.mult(m, b); }), ab));
    EXPECT_TRUE(isNear(fromA([&](M& m) { m.preMult(b); }), ba));
    EXPECT_TRUE(isNear(fromA([&](M& m) { m.mult(b, m); }), ba));
    EXPECT_TRUE(isNear(fromA([](M& m) { m *= m; }), aa));
    EXPECT_TRUE(isNear(fromA([](M& m) { m.preMult(m); }), aa));
    // invert just transposes: a is not a rotation, so its true inverse would differ.
    EXPECT_TRUE(isNear(fromA([](M& m) { EXPECT_TRUE(m.invert(m)); }), elementsOf(a).transpose()));
}

TEST(OrthoMatrix3x3, IsFilledRowByRow) {
    const double elements[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    OrthoMatrix3x3 m;
    m.set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m, OrthoMatrix3x3(elements));
    // getScale reads the diagonal, without measuring the length of rows.
    EXPECT_EQ(m.getScale(), Vec3(1, 5, 9));

    // Row 1 and column 2 share an element that changes from 6 to 5, yet the old 6 must still reach
    // the bottom of the column.
    m.setColumn(2, m.getRow(1));
    EXPECT_EQ(m, OrthoMatrix3x3(1, 2, 4, 4, 5, 5, 7, 8, 6));
}

TEST(OrthoMatrix3x3, ComparesBytes) {
    OrthoMatrix3x3 m;
    // Minus zero equals zero as a number but differs in its sign bit, which is enough to make the
    // matrices unequal.
    m(2, 1) = -0.0;
    EXPECT_FALSE(m.isIdentity());
    EXPECT_NE(m, OrthoMatrix3x3());
    EXPECT_TRUE(m.isValid());

    m.setIdentity();
    m(2, 2) = 2;
    // 2 sorts before 1 because bytes are compared, not numbers: on a little-endian machine the
    // first byte that differs is 0x00 in 2.0 and 0xF0 in 1.0.
    EXPECT_LT(m, OrthoMatrix3x3());
    EXPECT_GT(OrthoMatrix3x3().compare(m), 0);

    m(2, 2) = NOT_A_NUMBER;
    // For the same reason a NaN equals its own copy, so isValid is needed to detect it.
    EXPECT_EQ(m, OrthoMatrix3x3(m));
    EXPECT_FALSE(m.isValid());
}

} // namespace
} // namespace vyr::test
