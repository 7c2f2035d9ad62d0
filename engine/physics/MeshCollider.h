#pragma once

#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace engine {

// A triangle mesh in local space: `indices` holds three vertex indices per triangle, wound clockwise
// seen from the front (rays hit only front faces). Static or kinematic use keeps the exact triangles;
// on a non-kinematic rigid body the mesh acts as its convex hull.
class MeshCollider final : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;

    void SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices);
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, bool forDynamicBody) override;
    float ShapeVolume(const Vector3& scale) const override;
    bool HasConvexVariant() const override { return true; }

private:
    std::vector<Vector3> vertices_;
    std::vector<int> indices_;
    // Built on first use from the triangles above, shared by every scaled copy of the shape.
    std::unique_ptr<btTriangleIndexVertexArray> meshData_;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape_;
};

}  // namespace engine
