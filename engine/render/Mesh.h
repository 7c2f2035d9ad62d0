#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class App;

// The built-in shapes, each centred on its origin and one unit across (the plane is 10 x 10 on xz,
// the quad 1 x 1 on xy facing -z, the capsule and cylinder 2 units tall), as their counterparts in
// content are sized.
enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

// Triangles with a normal and a texture coordinate per vertex, built by code or from a primitive.
// Code that changes a mesh after it was drawn calls MarkChanged so the back end uploads it again.
class Mesh {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // one per vertex, or empty (drawn unlit-looking: facing the light)
    std::vector<Vector2> uv;       // one per vertex, or empty
    std::vector<uint32_t>
        triangles;  // three vertex indices per triangle, counter-clockwise seen from outside

    static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);

    void MarkChanged() { ++version_; }
    uint64_t version() const { return version_; }

private:
    uint64_t version_ = 0;
};

// The App's shared built-in meshes: every renderer of a primitive uses the one instance, so the back
// end draws them together.
class Meshes {
public:
    static Meshes& Of(App& app);
    std::shared_ptr<Mesh> Get(PrimitiveType type);

private:
    std::shared_ptr<Mesh> built_[6];
};

}  // namespace engine
