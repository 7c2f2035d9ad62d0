#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"

namespace engine {
class App;
class Camera;
class Light;
class Mesh;
class Outline;
class ParticleSystem;
class Renderer;
}  // namespace engine

namespace engine::gl {

class GpuCache;
struct GpuMesh;

// Draws the scene's cameras in order: render-texture cameras first, then by depth. Per camera: the
// sun's shadow map (when the camera renders shadows), the opaque renderers grouped by mesh and
// texture (one instanced draw a group), ambient occlusion, outlines, then transparent renderers and
// particles far to near. Every list here keeps its capacity between frames, so a steady scene
// allocates nothing.
//
// Render features switch passes: "Outline" the outline pass (on while the feature is absent), and a
// feature named "SSAO Low", "SSAO Medium" or "SSAO High" the ambient-occlusion pass, with 4, 8 or 16
// depth samples a pixel, while it is active.
class SceneDrawer {
public:
    SceneDrawer() = default;
    ~SceneDrawer();
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    bool Initialize(std::string& error);
    // Draws into `screenFramebuffer` (width x height) and the cameras' render textures; returns the
    // draw calls issued.
    int Draw(App& app, GpuCache& cache, unsigned screenFramebuffer, int width, int height);

private:
    struct Instance {
        float model[16];
        float color[4];
        float params[4];  // receives shadows, unlit, outline width
    };
    struct Item {
        const GpuMesh* mesh;
        unsigned texture;
        bool unlit;
        int outlineMode;  // outlines only: Outline::Mode
        float distance;   // from the camera, for far-to-near order
        Instance instance;
    };
    struct Target {
        unsigned framebuffer;
        int width, height;
        unsigned ownTexture;  // a render texture's colour, never sampled while drawn into
    };

    void DrawCamera(App& app, GpuCache& cache, const Camera& camera, const Target& target);
    // Gathers what the camera draws: renderers on its layers whose bounds touch its view (and the
    // shadow casters wherever they are), and the playing particle systems.
    void Collect(App& app, GpuCache& cache, const Camera& camera, unsigned ownTexture,
                 const Matrix4x4& viewProjection);
    void CollectParticles(App& app, const Camera& camera);
    void DrawShadowMap(const Matrix4x4& lightViewProjection);
    // The depth samples of the active ambient-occlusion feature, 0 when none is active.
    int AmbientOcclusionSamples(App& app) const;
    void DrawAmbientOcclusion(const Camera& camera, const Target& target, int x, int y, int w, int h,
                              int samples);
    // Uploads the items and draws them as instanced runs of equal mesh, texture and lighting.
    void DrawRuns(const Item* items, size_t count, bool bindTextures);
    Matrix4x4 LightViewProjection(const Camera& camera, const Light& light, float distance) const;

    unsigned litProgram_ = 0, depthProgram_ = 0, outlineProgram_ = 0, occlusionProgram_ = 0;
    unsigned emptyVertexArray_ = 0;
    unsigned occlusionDepth_ = 0, occlusionFramebuffer_ = 0;
    int occlusionWidth_ = 0, occlusionHeight_ = 0;
    unsigned vertexArray_ = 0;
    unsigned instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    unsigned whiteTexture_ = 0;
    unsigned shadowMap_ = 0, shadowFramebuffer_ = 0;
    int shadowResolution_ = 0;
    int drawCalls_ = 0;

    Material defaultMaterial_;             // for renderers without slots: white
    std::shared_ptr<Mesh> characterBody_;  // what skinned renderers without a mesh draw
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Light*> lights_;
    std::vector<Item> opaque_, transparent_, casters_, outlined_;
    std::vector<Instance> upload_;
};

}  // namespace engine::gl
