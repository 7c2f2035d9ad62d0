#include "engine/math/Vector3.h"

namespace engine {

namespace {

// A unit vector perpendicular to the unit vector dir.
Vector3 AnyPerpendicular(const Vector3& dir) {
    // Cross with the axis least aligned with dir, so the result is never tiny.
    const Vector3 helper = Mathf::Abs(dir.x) < 0.9f ? Vector3::right() : Vector3::up();
    return Vector3::Cross(dir, helper).normalized();
}

// Turns unit vector from by radians toward unit vector to, in the plane they span. For opposite
// vectors any perpendicular plane serves.
Vector3 TurnToward(const Vector3& from, const Vector3& to, float cosAngle, float radians) {
    Vector3 perpendicular = (to - from * cosAngle).normalized();
    if (perpendicular == Vector3::zero()) perpendicular = AnyPerpendicular(from);
    return from * std::cos(radians) + perpendicular * std::sin(radians);
}

}  // namespace

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    const float lengthA = a.magnitude();
    const float lengthB = b.magnitude();
    if (lengthA < kEpsilon || lengthB < kEpsilon) return LerpUnclamped(a, b, t);
    const Vector3 dirA = a / lengthA;
    const Vector3 dirB = b / lengthB;
    const float cosAngle = Mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    const float length = Mathf::LerpUnclamped(lengthA, lengthB, t);
    return TurnToward(dirA, dirB, cosAngle, angle * t) * length;
}

Vector3 Vector3::RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
    const float lengthA = current.magnitude();
    const float lengthB = target.magnitude();
    if (lengthA < kEpsilon || lengthB < kEpsilon) return MoveTowards(current, target, maxMagnitudeDelta);
    const Vector3 dirA = current / lengthA;
    const Vector3 dirB = target / lengthB;
    const float length = Mathf::MoveTowards(lengthA, lengthB, maxMagnitudeDelta);
    const float cosAngle = Mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    if (angle <= maxRadiansDelta) return dirB * length;
    return TurnToward(dirA, dirB, cosAngle, maxRadiansDelta) * length;
}

}  // namespace engine
