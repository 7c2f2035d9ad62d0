/*
 * Keeps a box as centre and half-size and works out its corners on demand, so the point and
 * overlap tests need no other stored state.
 */
#pragma once

#include "engine/math/Vector3.h"

namespace engine {

// An axis-aligned box in world space, given by its centre and half-size (metres).
struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    // Takes the full size, not the half-size: a size of (2, 4, 6) is stored as extents (1, 2, 3).
    constexpr Bounds(const Vector3& center, const Vector3& size) : center(center), extents(size * 0.5f) {}

    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    // The corners are not reordered, so min must not exceed max on any axis; otherwise an extent
    // turns negative and Contains fails for every point.
    void SetMinMax(const Vector3& min, const Vector3& max) {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }
    constexpr bool Contains(const Vector3& p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // The comparisons are inclusive, so boxes that merely share a face count as intersecting.
    constexpr bool Intersects(const Bounds& o) const {
        const Vector3 a = min(), b = max(), c = o.min(), d = o.max();
        return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
    }
};

}  // namespace engine
