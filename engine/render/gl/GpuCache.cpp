/*
 * Keeps a GL copy of each mesh and texture that is asked for, keyed by the object's address. A
 * lookup compares the stored weak reference and version with the object passed in, and uploads
 * again when either differs. The weak reference tells a new object at a reused address from the
 * one that died there. Entries stay until the cache is destroyed, which needs the GL context
 * current.
 */
#include "engine/render/gl/GpuCache.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine::gl {
namespace {

// Refills the entry's buffers from the mesh, creating them the first time, so the buffer names
// survive a version change.
void Upload(GpuMesh& gpu, const Mesh& mesh) {
    std::vector<float> data;
    data.reserve(mesh.vertices.size() * 8);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vector3& p = mesh.vertices[i];
        // Missing normals or uvs become zeros, which keeps the stride at 8 floats for meshes that
        // lack them.
        Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3{0, 0, 0};
        Vector2 t = i < mesh.uv.size() ? mesh.uv[i] : Vector2{0, 0};
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    if (!gpu.vertexBuffer) glCreateBuffers(1, &gpu.vertexBuffer);
    if (!gpu.indexBuffer) glCreateBuffers(1, &gpu.indexBuffer);
    glNamedBufferData(gpu.vertexBuffer, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                      GL_STATIC_DRAW);
    glNamedBufferData(gpu.indexBuffer, static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(uint32_t)),
                      mesh.triangles.data(), GL_STATIC_DRAW);
    gpu.indexCount = static_cast<int>(mesh.triangles.size());
    gpu.version = mesh.version();
    // The box's centre and the farthest vertex from it: loose, but enough to skip what no camera sees.
    Vector3 lower = mesh.vertices.empty() ? Vector3{} : mesh.vertices.front(), upper = lower;
    for (const Vector3& p : mesh.vertices) {
        lower = Vector3::Min(lower, p);
        upper = Vector3::Max(upper, p);
    }
    const Vector3 centre = (lower + upper) * 0.5f;
    float radius = 0;
    // For corners (0,0,0) and (2,2,0) the centre is (1,1,0) and the radius about 1.41.
    for (const Vector3& p : mesh.vertices) radius = std::max(radius, (p - centre).magnitude());
    gpu.boundsCentre[0] = centre.x;
    gpu.boundsCentre[1] = centre.y;
    gpu.boundsCentre[2] = centre.z;
    gpu.boundsRadius = radius;
}

// Zeroing the names makes the next Upload create new objects; GL ignores the names that were 0
// already.
void Free(GpuTexture& gpu) {
    glDeleteTextures(1, &gpu.texture);
    glDeleteFramebuffers(1, &gpu.framebuffer);
    glDeleteRenderbuffers(1, &gpu.depth);
    gpu.texture = gpu.framebuffer = gpu.depth = 0;
}

void Upload(GpuTexture& gpu, const Texture& texture) {
    // Storage made by glTextureStorage2D can't be resized, so a new size needs a new texture.
    if (gpu.texture && (gpu.width != texture.width() || gpu.height != texture.height())) Free(gpu);
    gpu.width = texture.width();
    gpu.height = texture.height();
    gpu.version = texture.version();
    if (!gpu.texture) {
        glCreateTextures(GL_TEXTURE_2D, 1, &gpu.texture);
        glTextureStorage2D(gpu.texture, 1, GL_RGBA8, gpu.width, gpu.height);
        glTextureParameteri(gpu.texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(gpu.texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Render textures get a depth-stencil buffer and a framebuffer too, so a camera can draw
        // into them.
        if (texture.isRenderTexture()) {
            glTextureParameteri(gpu.texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTextureParameteri(gpu.texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glCreateRenderbuffers(1, &gpu.depth);
            glNamedRenderbufferStorage(gpu.depth, GL_DEPTH24_STENCIL8, gpu.width, gpu.height);
            glCreateFramebuffers(1, &gpu.framebuffer);
            glNamedFramebufferTexture(gpu.framebuffer, GL_COLOR_ATTACHMENT0, gpu.texture, 0);
            glNamedFramebufferRenderbuffer(gpu.framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                           gpu.depth);
        }
    }
    // Pixels are copied when they fill the texture exactly, 4 bytes a pixel; with another size the
    // call would read outside the array or leave part of the texture stale. A render texture gets
    // its content from drawing.
    if (!texture.isRenderTexture() &&
        texture.pixels().size() == static_cast<size_t>(gpu.width) * static_cast<size_t>(gpu.height) * 4)
        glTextureSubImage2D(gpu.texture, 0, 0, 0, gpu.width, gpu.height, GL_RGBA, GL_UNSIGNED_BYTE,
                            texture.pixels().data());
}

}  // namespace

GpuCache::~GpuCache() {
    for (auto& [key, gpu] : meshes_) {
        glDeleteBuffers(1, &gpu.vertexBuffer);
        glDeleteBuffers(1, &gpu.indexBuffer);
    }
    for (auto& [key, gpu] : textures_) Free(gpu);
}

const GpuMesh& GpuCache::MeshFor(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    // A new entry has an empty weak reference, which counts as expired, so first use and a reused
    // address take the same path.
    bool fresh = gpu.source.expired() || gpu.source.lock() != mesh;
    if (fresh || gpu.version != mesh->version()) {
        gpu.source = mesh;
        Upload(gpu, *mesh);
    }
    return gpu;
}

const GpuTexture& GpuCache::TextureFor(const std::shared_ptr<Texture>& texture) {
    GpuTexture& gpu = textures_[texture.get()];
    bool fresh = gpu.source.expired() || gpu.source.lock() != texture;
    if (fresh) {
        // The old texture goes even when the sizes match, since a render texture and an ordinary
        // one are set up differently.
        if (gpu.texture) Free(gpu);
        gpu.source = texture;
        Upload(gpu, *texture);
    } else if (gpu.version != texture->version()) {
        Upload(gpu, *texture);
    }
    return gpu;
}

}  // namespace engine::gl
