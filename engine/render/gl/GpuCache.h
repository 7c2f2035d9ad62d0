#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {
class Mesh;
class Texture;
}  // namespace engine

namespace engine::gl {

struct GpuMesh {
    unsigned vertexBuffer = 0;  // position, normal, uv interleaved (8 floats a vertex)
    unsigned indexBuffer = 0;
    int indexCount = 0;
    float boundsCentre[3] = {0, 0, 0};  // a sphere around every vertex, in mesh space
    float boundsRadius = 0;
    uint64_t version = 0;
    std::weak_ptr<Mesh> source;  // an entry whose mesh died is rebuilt when its address is reused
};

struct GpuTexture {
    unsigned texture = 0;
    unsigned framebuffer = 0;  // render textures: colour + depth/stencil
    unsigned depth = 0;
    int width = 0, height = 0;
    uint64_t version = 0;
    std::weak_ptr<Texture> source;
};

// The GL copies of meshes and textures, made on first use and updated when their version changes;
// they live as long as the renderer (meshes and textures of a game are few and long-lived).
class GpuCache {
public:
    GpuCache() = default;
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    const GpuMesh& MeshFor(const std::shared_ptr<Mesh>& mesh);
    const GpuTexture& TextureFor(const std::shared_ptr<Texture>& texture);

private:
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
};

}  // namespace engine::gl
