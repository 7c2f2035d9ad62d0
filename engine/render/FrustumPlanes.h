#pragma once

#include <array>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Bounds.h"

namespace engine {

class Camera;

// A plane whose normal points into the half-space it keeps: a point p is on its inner side when
// Dot(normal, p) + distance >= 0.
struct Plane {
    Vector3 normal;
    float distance = 0;

    float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
};

// Left, right, bottom, top, near, far.
using FrustumPlanes = std::array<Plane, 6>;

// The six planes of the view volume of a world-to-clip matrix (clip z from -w to w), normalised.
FrustumPlanes CalculateFrustumPlanes(const Matrix4x4& worldToClip);
// The planes of a camera's view (its projection at the screen's aspect).
FrustumPlanes CalculateFrustumPlanes(const Camera& camera);

// False only when one plane has the whole box on its outer side. Conservative: a box outside the
// volume near an edge or corner, but not wholly behind any single plane, passes.
bool TestPlanesAABB(const FrustumPlanes& planes, const Bounds& box);

}  // namespace engine
