/*
 * Builds the primitive meshes in code and caches one of each type per App. Meshes::Get calls
 * Mesh::CreatePrimitive on the first request for a type; that picks flat faces, discs or a profile
 * of rings swept around the y axis. The helpers append to the mesh they are given and derive
 * indices from its current vertex count, so parts can be combined in one mesh. Triangles are wound
 * counter-clockwise seen from the side their normals face.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <tuple>

#include "engine/App.h"
#include "engine/Assert.h"
#include "engine/math/Mathf.h"

namespace engine {
namespace {

// Positions, normals and texture coordinates are parallel arrays: one index addresses all three,
// so they must grow together.
void AddVertex(Mesh& mesh, Vector3 position, Vector3 normal, Vector2 uv) {
    mesh.vertices.push_back(position);
    mesh.normals.push_back(normal);
    mesh.uv.push_back(uv);
}

// Two triangles over the last four vertices added (counter-clockwise a, b, c, d seen from outside).
void AddQuadIndices(Mesh& mesh) {
    auto a = static_cast<uint32_t>(mesh.vertices.size() - 4);
    mesh.triangles.insert(mesh.triangles.end(), {a, a + 1, a + 2, a, a + 2, a + 3});
}

// A square face of side 2 * half centred at c: normal n, with u and v spanning it so that u x v = n.
void AddFace(Mesh& mesh, Vector3 c, Vector3 n, Vector3 u, Vector3 v, float half) {
    AddVertex(mesh, c - u * half - v * half, n, {0, 0});
    AddVertex(mesh, c + u * half - v * half, n, {1, 0});
    AddVertex(mesh, c + u * half + v * half, n, {1, 1});
    AddVertex(mesh, c - u * half + v * half, n, {0, 1});
    AddQuadIndices(mesh);
}

void BuildCube(Mesh& mesh) {
    // Each face gets its own four vertices, 24 in all, because the normals differ at shared
    // corners. Every triple below must keep u x v = n, or that face winds inwards.
    const Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    for (const auto& [n, u, v] : {std::tuple{x, -z, y}, std::tuple{-x, z, y}, std::tuple{y, x, -z},
                                  std::tuple{-y, x, z}, std::tuple{z, x, y}, std::tuple{-z, -x, y}})
        AddFace(mesh, n * 0.5f, n, u, v, 0.5f);
}

// A surface of revolution about y: rings from bottom to top, each ring a (radius, height) pair with
// its normal's (radial, vertical) parts.
struct Ring {
    float radius, height, normalRadial, normalUp;
};

// Joins each ring to the next in the list, which must run from bottom to top for the winding to
// face outwards. At least two rings are needed, since v divides by the ring count minus one.
void BuildRevolution(Mesh& mesh, const std::vector<Ring>& rings, int segments) {
    auto start = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t r = 0; r < rings.size(); ++r) {
        // The loop includes the last segment's end, repeating the first position with u = 1
        // instead of 0, so the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            float angle = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            float cx = std::cos(angle), cz = std::sin(angle);
            const Ring& ring = rings[r];
            AddVertex(mesh, {cx * ring.radius, ring.height, cz * ring.radius},
                      {cx * ring.normalRadial, ring.normalUp, cz * ring.normalRadial},
                      {static_cast<float>(s) / static_cast<float>(segments),
                       static_cast<float>(r) / static_cast<float>(rings.size() - 1)});
        }
    }
    auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r + 1 < rings.size(); ++r) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // a and b lie on the lower ring, c and d above them. With 24 segments the stride is
            // 25, so start 0, r = 1, s = 2 gives a = 27, b = 28, c = 52 and d = 53.
            uint32_t a = start + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            mesh.triangles.insert(mesh.triangles.end(), {a, c, b, b, c, d});
        }
    }
}

// Rings of a hemisphere cap of `radius` centred at height `centre`, from its pole (or equator) on.
void AddSphereRings(std::vector<Ring>& rings, float radius, float centre, float fromAngle, float toAngle,
                    int steps) {
    for (int i = 0; i <= steps; ++i) {
        float a = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / static_cast<float>(steps);
        // The angle is a latitude: -pi/2 is the bottom pole, 0 the equator. Radius 0.5 around
        // centre -0.5 at -pi/2 gives ring radius 0 (up to rounding) and height -1.
        float radial = std::cos(a), up = std::sin(a);
        rings.push_back({radial * radius, centre + up * radius, radial, up});
    }
}

void AddDisc(Mesh& mesh, float height, float radius, bool up, int segments) {
    // Taken before any vertex is added, so it is the hub's index; the rim follows from centre + 1.
    auto centre = static_cast<uint32_t>(mesh.vertices.size());
    Vector3 n{0, up ? 1.0f : -1.0f, 0};
    AddVertex(mesh, {0, height, 0}, n, {0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
        float angle = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        AddVertex(mesh, {std::cos(angle) * radius, height, std::sin(angle) * radius}, n,
                  {0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        uint32_t a = centre + 1 + s, b = a + 1;
        // Rim angles run from +x towards +z, which is clockwise seen from above, so the upward
        // disc swaps a and b.
        if (up)
            mesh.triangles.insert(mesh.triangles.end(), {centre, b, a});
        else
            mesh.triangles.insert(mesh.triangles.end(), {centre, a, b});
    }
}

// Divisible by 4, so the halves and quarters below are exact and rings and segments are both 15
// degrees apart.
constexpr int kSegments = 24;
constexpr float kHalfPi = Mathf::PI / 2;

}  // namespace

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Ring> rings;
    switch (type) {
        case PrimitiveType::Cube:
            BuildCube(*mesh);
            break;
        case PrimitiveType::Sphere:
            AddSphereRings(rings, 0.5f, 0, -kHalfPi, kHalfPi, kSegments / 2);
            BuildRevolution(*mesh, rings, kSegments);
            break;
        case PrimitiveType::Capsule:
            // The lower cap ends at height -0.5 and the upper starts at 0.5, both at full radius,
            // so joining these neighbouring rings forms the straight wall. The whole capsule is 2
            // high.
            AddSphereRings(rings, 0.5f, -0.5f, -kHalfPi, 0, kSegments / 4);
            AddSphereRings(rings, 0.5f, 0.5f, 0, kHalfPi, kSegments / 4);
            BuildRevolution(*mesh, rings, kSegments);
            break;
        case PrimitiveType::Cylinder:
            rings = {{0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}};
            BuildRevolution(*mesh, rings, kSegments);
            // The caps bring their own rim vertices, since the wall's normals point sideways and
            // sharing them would shade the edge as rounded.
            AddDisc(*mesh, 1, 0.5f, true, kSegments);
            AddDisc(*mesh, -1, 0.5f, false, kSegments);
            break;
        case PrimitiveType::Plane:
            AddFace(*mesh, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 5);
            break;
        case PrimitiveType::Quad:
            // Faces -z, so the corners go up the left side first; y x x = -z keeps the winding in
            // line with the normal.
            AddVertex(*mesh, {-0.5f, -0.5f, 0}, {0, 0, -1}, {0, 0});
            AddVertex(*mesh, {-0.5f, 0.5f, 0}, {0, 0, -1}, {0, 1});
            AddVertex(*mesh, {0.5f, 0.5f, 0}, {0, 0, -1}, {1, 1});
            AddVertex(*mesh, {0.5f, -0.5f, 0}, {0, 0, -1}, {1, 0});
            AddQuadIndices(*mesh);
            break;
    }
    return mesh;
}

Meshes& Meshes::Of(App& app) {
    return app.Slot<Meshes>();
}

std::shared_ptr<Mesh> Meshes::Get(PrimitiveType type) {
    auto index = static_cast<size_t>(type);
    ENGINE_ASSERT(index < std::size(built_), "unknown primitive type");
    // Later calls return this same mesh, so editing it changes it for every holder.
    if (!built_[index]) built_[index] = Mesh::CreatePrimitive(type);
    return built_[index];
}

}  // namespace engine
