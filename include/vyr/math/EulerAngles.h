#pragma once

#include <vyr/Export.h>
#include <vyr/math/Matrix4x4.h>

#include <cstdint>
#include <type_traits>

namespace vyr {

/// A rotation as three angles in radians, with the convention that says which axes they turn about.
///
/// x, y and z are the first, second and third angle, whatever their axes. No index is checked.
class VYR_EXPORT EulerAngles {
public:
    /// The axes in the order of the turns, then s where they stay fixed or r where they rotate along.
    ///
    /// From the lowest bit up a code holds: rotating, first axis repeated, odd parity, and two bits for the inner axis.
    enum EulerConvention : std::int32_t {
        NO_CONVENTION = -1,
        // clang-format off
        XYZs, ZYXr, XYXs, XYXr, XZYs, YZXr, XZXs, XZXr,
        YZXs, XZYr, YZYs, YZYr, YXZs, ZXYr, YXYs, YXYr,
        ZXYs, YXZr, ZXZs, ZXZr, ZYXs, XYZr, ZYZs, ZYZr,
        // clang-format on
    };

    using EulerOrder = EulerConvention;

    constexpr EulerAngles() = default;
    constexpr explicit EulerAngles(EulerConvention convention) : m_order(convention) {}

    constexpr EulerAngles(double x, double y, double z, EulerConvention convention = XYZs)
        : m_angles{x, y, z}, m_order(convention) {}

    /// A number that is not one of the 24 conventions gives XYZs.
    constexpr EulerAngles(double x, double y, double z, int convention)
        : EulerAngles(x, y, z, convention >= XYZs && convention <= ZYZr ? EulerConvention{convention} : XYZs) {}

    constexpr explicit EulerAngles(const Vec3& angles, EulerConvention convention = XYZs)
        : EulerAngles(angles.x(), angles.y(), angles.z(), convention) {}

    // With NO_CONVENTION the angles are 0.
    explicit EulerAngles(const Quat& rotation, EulerConvention convention = XYZs) : m_order(convention) {
        set(rotation);
    }
    explicit EulerAngles(const OrthoMatrix3x3& matrix, EulerConvention convention = XYZs) : m_order(convention) {
        set(matrix);
    }
    explicit EulerAngles(const Matrix4x4& matrix, EulerConvention convention = XYZs) : m_order(convention) {
        set(matrix);
    }

    /// Draws each angle uniformly between its limits from std::rand(), which it leaves to the caller to seed.
    [[nodiscard]] static EulerAngles random(const Vec3& min, const Vec3& max, EulerConvention convention = XYZs);

    constexpr void set(double x, double y, double z) { *this = {x, y, z, m_order}; }
    constexpr void set(const Vec3& angles) { set(angles.x(), angles.y(), angles.z()); }

    // NO_CONVENTION keeps the convention the angles have; if they have none either, nothing changes.
    //
    // x and z come out in [-pi, pi]. y comes out in [-pi/2, pi/2] when the three axes differ, and otherwise in [0, pi]
    // for even parity and [-pi, 0] for odd. At gimbal lock z is 0 for fixed axes, and x is for rotating ones.
    EulerAngles& set(const Quat& rotation, EulerConvention convention = NO_CONVENTION);
    EulerAngles& set(const OrthoMatrix3x3& matrix, EulerConvention convention = NO_CONVENTION);
    EulerAngles& set(const Matrix4x4& matrix, EulerConvention convention = NO_CONVENTION);
    EulerAngles& set(const Matrix4x4f& matrix, EulerConvention convention = NO_CONVENTION);

    // Angles without a convention return false and write nothing. A 4x4 matrix keeps its fourth row and column.
    bool get(Quat& rotation) const;
    bool get(OrthoMatrix3x3& matrix) const;
    bool get(Matrix4x4& matrix) const;
    bool get(Matrix4x4f& matrix) const;

    [[nodiscard]] constexpr double& x() { return m_angles[0]; }
    [[nodiscard]] constexpr double x() const { return m_angles[0]; }
    [[nodiscard]] constexpr double& y() { return m_angles[1]; }
    [[nodiscard]] constexpr double y() const { return m_angles[1]; }
    [[nodiscard]] constexpr double& z() { return m_angles[2]; }
    [[nodiscard]] constexpr double z() const { return m_angles[2]; }
    constexpr double& operator[](int index) { return m_angles[index]; }
    constexpr double operator[](int index) const { return m_angles[index]; }

    [[nodiscard]] constexpr EulerOrder& getOrder() { return m_order; }
    [[nodiscard]] constexpr const EulerOrder& getOrder() const { return m_order; }

private:
    template <typename Matrix>
    EulerAngles& readMatrix(const Matrix& matrix, EulerConvention convention);
    template <typename Matrix>
    bool writeMatrix(Matrix& matrix) const;

    // The formulas are for fixed axes of even parity. These map the other conventions onto that, and back.
    void shiftxz();
    void flip();
    void applyParity();
    void permute();

    double m_angles[3] = {};
    EulerOrder m_order = XYZs;
};

static_assert(std::is_trivially_copyable_v<EulerAngles> && std::is_standard_layout_v<EulerAngles>);
static_assert(sizeof(EulerAngles) == 32 && EulerAngles::ZYZr == 23);

} // namespace vyr
