/*
 * Supplies the physics shape for a triangle mesh: a convex hull for dynamic bodies, otherwise a
 * scaled wrapper around one unscaled triangle shape that is built once and shared. That shared
 * shape reads vertices_ and indices_ in place, so the vectors must stay put until every shape
 * built on them is gone.
 */
#include "engine/physics/MeshCollider.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletCollisionCommon.h>

#include "engine/physics/BulletUtil.h"

namespace engine {

MeshCollider::MeshCollider() = default;

MeshCollider::~MeshCollider() {
    // The world's objects refer to the shared triangle shape owned here.
    ReleasePhysics();
}

void MeshCollider::SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices) {
    // Drops an incomplete last triangle: 8 indices become 6.
    indices.resize(indices.size() / 3 * 3);
    for (int& index : indices)
        if (index < 0 || size_t(index) >= vertices.size()) index = 0;
    // Shapes built from the old data must go before the data does.
    DropShape();
    // The triangle shape points at meshData_, so it goes first.
    meshShape_.reset();
    meshData_.reset();
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vector3& scale, bool forDynamicBody) {
    if (indices_.empty()) return std::make_unique<btEmptyShape>();
    if (forDynamicBody) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Points are scaled before being added, and the bounds are computed once at the end
        // instead of per point.
        for (const Vector3& v : vertices_) hull->addPoint(ToBt(Vector3::Scale(v, scale)), false);
        hull->recalcLocalAabb();
        return hull;
    }
    if (!meshShape_) {
        static_assert(sizeof(Vector3) == 3 * sizeof(btScalar));
        meshData_ = std::make_unique<btTriangleIndexVertexArray>(
            int(indices_.size() / 3), indices_.data(), int(3 * sizeof(int)), int(vertices_.size()),
            reinterpret_cast<btScalar*>(vertices_.data()), int(sizeof(Vector3)));
        meshShape_ = std::make_unique<btBvhTriangleMeshShape>(meshData_.get(), true);
    }
    return std::make_unique<btScaledBvhTriangleMeshShape>(meshShape_.get(), ToBt(scale));
}

// Uses the volume of the bounding box, not of the mesh: a 2 x 1 x 1 extent at scale (1, 3, 1)
// gives 6.
float MeshCollider::ShapeVolume(const Vector3& scale) const {
    if (vertices_.empty()) return 0;
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const Vector3& v : vertices_) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    const Vector3 size = Vector3::Scale(hi - lo, scale);
    return size.x * size.y * size.z;
}

}  // namespace engine
