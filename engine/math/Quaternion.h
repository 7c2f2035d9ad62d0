#pragma once

#include "engine/math/Vector3.h"

namespace engine {

// A rotation as a unit quaternion. Angles are in degrees. Euler angles (x, y, z) apply the turn
// about z first, then about x, then about y: Euler(x, y, z) = Euler(0, y, 0) * Euler(x, 0, 0) *
// Euler(0, 0, z). A positive angle turns clockwise seen looking along the axis, so a positive y turns
// forward toward right and a positive x turns forward toward down.
struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // Euler angles in degrees, each in [0, 360), such that Euler(eulerAngles()) is this rotation. At
    // x = +-90 (gimbal lock) z is reported as 0 and y carries the whole turn.
    Vector3 eulerAngles() const;

    // A turn of angle degrees about axis (need not be unit length); identity for a zero axis.
    static Quaternion AngleAxis(float angle, const Vector3& axis);
    // The rotation whose forward is the given direction and whose up is as close to upwards as it
    // can be. A zero forward gives identity; an upwards parallel to forward is ignored.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
    // The shortest rotation that turns direction from onto direction to.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);

    static Quaternion Inverse(const Quaternion& q);
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // The angle in degrees, in [0, 180], of the turn from a to b.
    static float Angle(const Quaternion& a, const Quaternion& b);

    // Spherical interpolation along the shorter arc; t clamped to [0, 1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Normalized linear interpolation along the shorter arc; t clamped to [0, 1]. Cheaper than Slerp
    // but not at constant angular speed.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    // Turns from toward to by at most maxDegreesDelta, never past to.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

    // Unit-length copy; identity when the length is (nearly) zero.
    static Quaternion Normalize(const Quaternion& q);
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    // The combined rotation: (a * b) * v == a * (b * v), b applied first.
    constexpr Quaternion operator*(const Quaternion& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    Quaternion& operator*=(const Quaternion& b) { return *this = *this * b; }
    // Rotates the vector.
    constexpr Vector3 operator*(const Vector3& v) const {
        const Vector3 axis(x, y, z);
        const Vector3 t = Vector3::Cross(axis, v) * 2.0f;
        return v + t * w + Vector3::Cross(axis, t);
    }

    // True when the two are the same rotation up to float rounding (dot above 1 - 1e-6). As in
    // quaternion dot tests generally, q and -q (the same rotation written twice) compare unequal.
    bool operator==(const Quaternion& o) const { return Dot(*this, o) > 1.0f - kEqualityEpsilon; }
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    static constexpr float kEqualityEpsilon = 1e-6f;
};

}  // namespace engine
