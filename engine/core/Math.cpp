/*
 * Implements rotations as quaternions and converts them to and from Euler angles in degrees. Euler
 * composes three axis rotations with the product operator, and EulerAngles undoes that
 * composition. Rotate expects a unit quaternion.
 */
#include "engine/core/Math.h"

#include <numbers>

namespace engine {
namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float Normalize360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    // -90 becomes 270.
    if (d < 0) d += 360.0f;
    // A tiny negative such as -1e-9 rounds to exactly 360 after the addition; this brings it back
    // to 0.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

Quaternion AxisAngle(Vec3 axis, float degrees) {
    // The axis must have unit length. 90 degrees about y gives (0, 0.7071, 0, 0.7071).
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}
}  // namespace

// Order matters: a * b rotates by b first, then by a.
Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion Quaternion::Euler(Vec3 d) {
    // Applied z, then x, then y: q = qy * qx * qz.
    return AxisAngle({0, 1, 0}, d.y) * AxisAngle({1, 0, 0}, d.x) * AxisAngle({0, 0, 1}, d.z);
}

Vec3 Quaternion::Rotate(Vec3 v) const {
    // v' = q v q^-1, expanded.
    Vec3 u{x, y, z};
    // Twice the cross product of u and v, reused in both remaining terms.
    Vec3 t{2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
    return {v.x + w * t.x + (u.y * t.z - u.z * t.y), v.y + w * t.y + (u.z * t.x - u.x * t.z),
            v.z + w * t.z + (u.x * t.y - u.y * t.x)};
}

Vec3 Quaternion::EulerAngles() const {
    // Inverse of Euler() for q = qy * qx * qz.
    float sinX = 2.0f * (w * x - y * z);
    float ex, ey, ez;
    // Near x = ±90 the y and z turns share one axis, so z is set to 0 and y takes the combined
    // turn: Euler(90, 30, 10) reads back as (90, 20, 0). This branch also keeps asin away from
    // rounded values above 1.
    if (std::fabs(sinX) >= 0.99999f) {
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
        ez = 0;
    } else {
        ex = std::asin(sinX) * kRadToDeg;
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
    }
    return {Normalize360(ex), Normalize360(ey), Normalize360(ez)};
}

}  // namespace engine
