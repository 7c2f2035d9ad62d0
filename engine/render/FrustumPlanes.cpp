#include "engine/render/FrustumPlanes.h"

#include <cmath>

#include "engine/render/Camera.h"

namespace engine {

namespace {

Plane FromRows(const Vector4& a, const Vector4& b, float sign) {
    const Vector3 n{a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z};
    const float length = n.magnitude();
    const float d = a.w + sign * b.w;
    if (length <= 0) return {n, d};
    return {n * (1.0f / length), d / length};
}

}  // namespace

FrustumPlanes CalculateFrustumPlanes(const Matrix4x4& m) {
    // Each plane is the last row plus or minus one of the others (clip-space -w <= x, y, z <= w).
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    return {FromRows(r3, r0, 1),  FromRows(r3, r0, -1), FromRows(r3, r1, 1),
            FromRows(r3, r1, -1), FromRows(r3, r2, 1),  FromRows(r3, r2, -1)};
}

FrustumPlanes CalculateFrustumPlanes(const Camera& camera) {
    return CalculateFrustumPlanes(camera.projectionMatrix() * camera.worldToCameraMatrix());
}

bool TestPlanesAABB(const FrustumPlanes& planes, const Bounds& box) {
    for (const Plane& plane : planes) {
        // The box's corner farthest along the plane's normal; when even it is outside, all are.
        const Vector3 e = box.extents;
        const float reach = std::fabs(plane.normal.x) * e.x + std::fabs(plane.normal.y) * e.y +
                            std::fabs(plane.normal.z) * e.z;
        if (plane.GetDistanceToPoint(box.center) + reach < 0) return false;
    }
    return true;
}

}  // namespace engine
