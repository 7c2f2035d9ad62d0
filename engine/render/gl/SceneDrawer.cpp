/*
 * Draws the scene once for each active camera, those that render to textures first. For a camera,
 * Collect turns renderers and particles into flat lists of items, one list each for shadow
 * casters, opaque, transparent and outlined draws. DrawCamera then runs the passes in a fixed
 * order: shadow map, opaque, ambient occlusion, outlines, transparent. Each geometry pass sorts
 * its list so that equal meshes and textures lie side by side, and DrawRuns turns each such
 * stretch into one instanced call. The lists, the instance buffer and the GL state are shared by
 * the cameras, so a pass has to leave the state the next one expects.
 */
#include "engine/render/gl/SceneDrawer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/App.h"
#include "engine/AppFind.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderFeature.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GpuCache.h"
#include "engine/render/gl/SceneShaders.h"

namespace engine::gl {
namespace {

// Serves passes that want depth or stencil alone: the shadow framebuffer has no colour buffer, and
// the outline mark masks colour off.
constexpr const char* kEmptyFragment = "#version 450 core\nvoid main() {}\n";
// Switching this render feature off skips the outline pass.
constexpr const char* kOutlineFeature = "Outline";
// The ambient-occlusion features and their depth samples a pixel.
constexpr struct {
    const char* name;
    int samples;
} kAmbientOcclusionLevels[] = {{"SSAO Low", 4}, {"SSAO Medium", 8}, {"SSAO High", 16}};

std::string Joined(const char* header, const char* body) {
    return std::string(header) + body;
}

// Mirrors z, because the engine looks along +z while GL's view space looks along -z.
Matrix4x4 FlipZ() {
    return Matrix4x4::TRS(Vector3::zero(), Quaternion::identity(), Vector3{1, 1, -1});
}

// The matrix is passed untransposed, so m holds its columns one after another. GL ignores a
// location of -1, so a uniform that the program doesn't use does no harm.
void SetMatrix(GLuint program, const char* name, const Matrix4x4& m) {
    glProgramUniformMatrix4fv(program, glGetUniformLocation(program, name), 1, GL_FALSE, m.m);
}

void SetColorTo(float out[4], Color c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

// GL skips names that are 0, so this also works after an Initialize that failed or never ran.
SceneDrawer::~SceneDrawer() {
    glDeleteProgram(litProgram_);
    glDeleteProgram(depthProgram_);
    glDeleteProgram(outlineProgram_);
    glDeleteProgram(occlusionProgram_);
    glDeleteVertexArrays(1, &emptyVertexArray_);
    glDeleteTextures(1, &occlusionDepth_);
    glDeleteFramebuffers(1, &occlusionFramebuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteTextures(1, &shadowMap_);
    glDeleteFramebuffers(1, &shadowFramebuffer_);
}

bool SceneDrawer::Initialize(std::string& error) {
    // The four programs are compiled even if one fails; `error` then holds the message of the last
    // failure.
    litProgram_ = CompileProgram(Joined(kInstancedVertexHeader, kLitVertex).c_str(), kLitFragment, error);
    depthProgram_ =
        CompileProgram(Joined(kInstancedVertexHeader, kDepthVertex).c_str(), kEmptyFragment, error);
    outlineProgram_ =
        CompileProgram(Joined(kInstancedVertexHeader, kOutlineVertex).c_str(), kFlatFragment, error);
    occlusionProgram_ = CompileProgram(kFullScreenVertex, kAmbientOcclusionFragment, error);
    if (!litProgram_ || !depthProgram_ || !outlineProgram_ || !occlusionProgram_) return false;
    glCreateVertexArrays(1, &emptyVertexArray_);
    // Sampler uniforms keep their value in the program, so the units are set once: 0 for the
    // surface texture, 1 for the shadow map.
    glProgramUniform1i(litProgram_, glGetUniformLocation(litProgram_, "uTexture"), 0);
    glProgramUniform1i(litProgram_, glGetUniformLocation(litProgram_, "uShadowMap"), 1);

    glCreateVertexArrays(1, &vertexArray_);
    // Must match GpuCache's vertex data: position at byte 0, normal at 12, uv at 24, 32 bytes in
    // all.
    DefineFloatAttributes(vertexArray_, 0, {{0, 3, 0}, {1, 3, 12}, {2, 2, 24}});
    // Per instance: four matrix columns, colour, parameters.
    DefineFloatAttributes(vertexArray_, 1,
                          {{3, 4, 0}, {4, 4, 16}, {5, 4, 32}, {6, 4, 48}, {7, 4, 64}, {8, 4, 80}});
    // A divisor of 1 makes binding 1 advance once per instance instead of once per vertex.
    glVertexArrayBindingDivisor(vertexArray_, 1, 1);

    // Stands in for a missing texture, so that textured and plain materials share one shader.
    whiteTexture_ = CreateSolidTexture({255, 255, 255, 255});
    return true;
}

int SceneDrawer::Draw(App& app, GpuCache& cache, unsigned screenFramebuffer, int width, int height) {
    drawCalls_ = 0;
    renderers_.clear();
    app.FindObjectsOfType(renderers_);
    // Cleared once before the cameras; Collect sets it again for each camera that draws the
    // renderer, so at the end it means seen by at least one.
    for (Renderer* renderer : renderers_) renderer->SetVisibleByBackEnd(false);

    cameras_.clear();
    app.FindObjectsOfType(cameras_);
    std::erase_if(cameras_, [](Camera* c) { return !c->isActiveAndEnabled(); });
    // Cameras are few: an insertion sort keeps equal ones in scene order without the buffer
    // std::stable_sort would allocate each frame.
    const auto before = [](const Camera* a, const Camera* b) {
        // Cameras with a target texture go first, so that a screen camera showing that texture
        // gets this frame's image. Within each group a lower depth draws earlier and a higher one
        // lands on top.
        bool aTexture = a->targetTexture != nullptr, bTexture = b->targetTexture != nullptr;
        if (aTexture != bTexture) return aTexture;
        return a->depth < b->depth;
    };
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t k = i; k > 0 && before(cameras_[k], cameras_[k - 1]); --k)
            std::swap(cameras_[k], cameras_[k - 1]);

    glBindVertexArray(vertexArray_);
    glDisable(GL_CULL_FACE);
    for (Camera* camera : cameras_) {
        Target target{screenFramebuffer, width, height, 0};
        if (camera->targetTexture) {
            // An ordinary texture has no framebuffer to draw into, so its camera is skipped.
            if (!camera->targetTexture->isRenderTexture()) continue;
            const GpuTexture& gpu = cache.TextureFor(camera->targetTexture);
            target = {gpu.framebuffer, gpu.width, gpu.height, gpu.texture};
        }
        DrawCamera(app, cache, *camera, target);
    }
    // The UI is drawn next and must not be clipped to the last camera's rectangle or land in its
    // texture.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    return drawCalls_;
}

// Fills the item lists for one camera. The viewing frustum limits what is drawn but not what casts
// shadows, and `ownTexture` is the texture this camera draws into, or 0 for the screen.
void SceneDrawer::Collect(App& app, GpuCache& cache, const Camera& camera, unsigned ownTexture,
                          const Matrix4x4& viewProjection) {
    if (!characterBody_) characterBody_ = Meshes::Of(app).Get(PrimitiveType::Capsule);
    opaque_.clear();
    transparent_.clear();
    casters_.clear();
    outlined_.clear();
    const Vector3 eye = camera.transform().position();
    const RenderSettings& settings = RenderSettings::Of(app);
    auto outlineFeature = RenderFeatures::Of(app).Find(kOutlineFeature);
    // A feature that isn't registered counts as on; just one that exists and is inactive turns
    // outlines off.
    const bool outlinesOn = !outlineFeature || outlineFeature->isActive();
    // The view's six planes (left, right, bottom, top, near, far), each as (normal, offset) with the
    // inside positive.
    Vector4 planes[6];
    for (int axis = 0; axis < 3; ++axis) {
        // A point is inside when -w <= x <= w in clip space, and likewise for y and z. So row 3
        // plus the axis row gives the lower plane, and row 3 minus it the upper one.
        const Vector4 w = viewProjection.GetRow(3), a = viewProjection.GetRow(axis);
        planes[axis * 2] = {w.x + a.x, w.y + a.y, w.z + a.z, w.w + a.w};
        planes[axis * 2 + 1] = {w.x - a.x, w.y - a.y, w.z - a.z, w.w - a.w};
    }
    const auto inView = [&planes](const Vector3& centre, float radius) {
        for (const Vector4& p : planes) {
            // The planes aren't normalised, so the radius is scaled by the normal's length
            // instead. A sphere that touches a plane counts as inside, and near a corner one may
            // pass although it is outside.
            const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius * length) return false;
        }
        return true;
    };

    for (Renderer* renderer : renderers_) {
        if (!renderer->isActiveAndEnabled()) continue;
        // A skinned renderer without a mesh of its own is a character's body: the built-in capsule
        // standing on the object's origin.
        const bool standIn = !renderer->mesh && dynamic_cast<const SkinnedMeshRenderer*>(renderer) != nullptr;
        const std::shared_ptr<Mesh>& shape = standIn ? characterBody_ : renderer->mesh;
        if (!shape || shape->triangles.empty()) continue;
        const GameObject& object = renderer->gameObject();
        // The layer picks one bit of the mask: layer 5 tests bit value 32. Masking with 31 keeps
        // the shift within the 32 bits.
        if ((camera.cullingMask & (1u << (static_cast<unsigned>(object.layer()) & 31u))) == 0) continue;
        const Transform& t = object.transform();
        // Keeping a pointer into the cache is fine, because unordered_map elements don't move when
        // others are added. The distance is measured to the object's origin, not to its nearest
        // point.
        Item item{&cache.MeshFor(shape), whiteTexture_, false, 0, (t.position() - eye).magnitude(), {}};
        Matrix4x4 model = Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale());
        // The shift is applied before the object's own scale and rotation, so at scale 2 the
        // capsule rises by 2 and still stands on the origin.
        if (standIn) model = model * Matrix4x4::TRS({0, 1, 0}, Quaternion::identity(), Vector3::one());
        std::memcpy(item.instance.model, model.m, sizeof(model.m));
        item.instance.params[0] = renderer->receiveShadows ? 1.0f : 0.0f;

        const GpuMesh& mesh = *item.mesh;
        const Vector3 scale = t.lossyScale();
        // The largest axis keeps the sphere big enough under uneven scaling: with scale (1, -3, 2)
        // a radius of 0.5 becomes 1.5.
        const float largestScale = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        const bool seen =
            inView(model.MultiplyPoint3x4({mesh.boundsCentre[0], mesh.boundsCentre[1], mesh.boundsCentre[2]}),
                   mesh.boundsRadius * largestScale);
        // Out of view it still casts its shadow into the view.
        const bool drawn = seen && renderer->shadowCastingMode != ShadowCastingMode::ShadowsOnly;
        const bool casts = renderer->shadowCastingMode != ShadowCastingMode::Off;
        // Each material slot draws the whole mesh again, and a renderer without materials gets one
        // slot with the default material.
        const size_t slots = std::max<size_t>(renderer->materials.size(), 1);
        for (size_t slot = 0; slot < slots; ++slot) {
            const Material& material =
                renderer->materials.empty() ? defaultMaterial_ : renderer->materials[slot];
            Item drawnItem = item;
            SetColorTo(drawnItem.instance.color, material.color());
            drawnItem.unlit = material.unlit;
            drawnItem.instance.params[1] = material.unlit ? 1.0f : 0.0f;
            // The material's own texture wins over a named global one. With neither, the pointer
            // is null and the item keeps the white texture.
            const std::shared_ptr<Texture>& texture = material.mainTexture || material.globalTexture.empty()
                                                          ? material.mainTexture
                                                          : settings.GetGlobalTexture(material.globalTexture);
            if (texture) {
                unsigned id = cache.TextureFor(texture).texture;
                // A texture can't be sampled while it is being drawn into, so a camera that sees
                // its own target shows white there.
                if (id != ownTexture) drawnItem.texture = id;
            }
            // Transparent materials cast no shadow. Casters skip the `drawn` test, so out-of-view
            // and shadows-only renderers are included.
            if (casts && !material.transparent) casters_.push_back(drawnItem);
            if (drawn) (material.transparent ? transparent_ : opaque_).push_back(drawnItem);
        }
        if (drawn) renderer->SetVisibleByBackEnd(true);
        if (!outlinesOn || !drawn) continue;
        const Outline* outline = object.GetComponentInParent<Outline>();
        if (outline && outline->isActiveAndEnabled()) {
            // Copied from the base item rather than a slot's, so a renderer is outlined once
            // however many materials it has.
            Item outlineItem = item;
            SetColorTo(outlineItem.instance.color, outline->color);
            outlineItem.instance.params[2] = outline->width;
            outlineItem.outlineMode = static_cast<int>(outline->mode);
            outlined_.push_back(outlineItem);
        }
    }
    CollectParticles(app, camera);
}

// Adds a billboard per particle to the transparent list. Nothing is simulated or stored: positions
// and fading follow from the system's time alone, so each camera gets the same cloud, turned to
// face it.
void SceneDrawer::CollectParticles(App& app, const Camera& camera) {
    particles_.clear();
    app.FindObjectsOfType(particles_);
    if (particles_.empty()) return;
    const Vector3 eye = camera.transform().position();
    const Quaternion facing = camera.transform().rotation();
    for (ParticleSystem* system : particles_) {
        if (!system->isActiveAndEnabled() || !system->isPlaying()) continue;
        const GameObject& object = system->gameObject();
        if ((camera.cullingMask & (1u << (static_cast<unsigned>(object.layer()) & 31u))) == 0) continue;
        const auto& main = system->main;
        const float t = system->time();
        // Alpha falls in a straight line over the duration: 1 second into 4 gives 0.75. A duration
        // of 0 means no fading and avoids a division by zero.
        const float fade = main.duration > 0 ? std::clamp(1 - t / main.duration, 0.0f, 1.0f) : 1.0f;
        const Vector3 origin = object.transform().position();
        const int count = std::max(main.maxParticles, 0);
        for (int i = 0; i < count; ++i) {
            // Directions spread evenly over the sphere (a golden-angle spiral).
            float y = 1 - 2 * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
            // Clamped at 0 so that rounding can't hand sqrt a negative number.
            float radius = std::sqrt(std::max(0.0f, 1 - y * y));
            float angle = 2.39996323f * static_cast<float>(i);
            // The directions have length 1, so the particles lie on a sphere of radius startSpeed
            // * t.
            Vector3 position = origin + Vector3{std::cos(angle) * radius, y, std::sin(angle) * radius} *
                                            (main.startSpeed * t);
            // The mesh stays null until the transparent pass, which puts the built-in quad in its
            // place before sorting.
            Item item{nullptr, whiteTexture_, true, 0, (position - eye).magnitude(), {}};
            const Matrix4x4 model = Matrix4x4::TRS(position, facing, Vector3::one() * main.startSize);
            std::memcpy(item.instance.model, model.m, sizeof(model.m));
            Color color = main.startColor;
            color.a *= fade;
            SetColorTo(item.instance.color, color);
            item.instance.params[1] = 1;
            transparent_.push_back(item);
        }
    }
}

// Uploads the items' instance data in list order and issues one draw for each stretch of
// neighbours with the same mesh and texture. Items A1 A1 A2 B1 take three calls, so callers sort
// first. The program, framebuffer and vertex array must already be bound, and the meshes must not
// be null.
void SceneDrawer::DrawRuns(const Item* items, size_t count, bool bindTextures) {
    if (count == 0) return;
    upload_.clear();
    for (size_t i = 0; i < count; ++i) upload_.push_back(items[i].instance);
    const size_t bytes = upload_.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) {
        // Grows at least twofold, so a slowly rising count seldom reallocates: with room for 9600
        // bytes, a need of 9696 gives 19200.
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
        glCreateBuffers(1, &instanceBuffer_);
        glNamedBufferData(instanceBuffer_, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                          GL_STREAM_DRAW);
        // The new buffer has a new name, so the vertex array must be pointed at it again.
        glVertexArrayVertexBuffer(vertexArray_, 1, instanceBuffer_, 0, sizeof(Instance));
    }
    // Overwrites the data of the previous call. GL runs commands in order, so draws issued earlier
    // still read their own instances.
    glNamedBufferSubData(instanceBuffer_, 0, static_cast<GLsizeiptr>(bytes), upload_.data());
    size_t start = 0;
    while (start < count) {
        size_t end = start + 1;
        while (end < count && items[end].mesh == items[start].mesh &&
               items[end].texture == items[start].texture)
            ++end;
        const GpuMesh& mesh = *items[start].mesh;
        glVertexArrayVertexBuffer(vertexArray_, 0, mesh.vertexBuffer, 0, 8 * sizeof(float));
        glVertexArrayElementBuffer(vertexArray_, mesh.indexBuffer);
        if (bindTextures) glBindTextureUnit(0, items[start].texture);
        // The base instance `start` makes the per-instance attributes begin at this run's first
        // item, so the buffer isn't rebound between runs.
        glDrawElementsInstancedBaseInstance(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                            static_cast<GLsizei>(end - start), static_cast<GLuint>(start));
        ++drawCalls_;
        start = end;
    }
}

// Fits an orthographic box in front of the camera and looks at it along the light. A distance of
// 50 gives r = 25: the centre lies 25 ahead, the eye 50 back along the light, and the box spans 50
// by 50 with depths from 0.05 to 100. The lower limit on r keeps the divisions finite at distance
// 0.
Matrix4x4 SceneDrawer::LightViewProjection(const Camera& camera, const Light& light, float distance) const {
    const float r = std::max(distance * 0.5f, 0.5f);
    const Vector3 centre = camera.transform().position() + camera.transform().forward() * r;
    const Vector3 direction = light.transform().forward().normalized();
    const Vector3 eye = centre - direction * (r * 2);
    // The inverse of the light's pose takes world space to light space, and the flip then gives
    // GL's -z view direction.
    const Matrix4x4 view =
        FlipZ() * Matrix4x4::TRS(eye, Quaternion::LookRotation(direction), Vector3::one()).inverse();
    const float zNear = 0.05f, zFar = r * 4;
    Matrix4x4 projection = Matrix4x4::identity();
    projection(0, 0) = 1 / r;
    projection(1, 1) = 1 / r;
    projection(2, 2) = -2 / (zFar - zNear);
    projection(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return projection * view;
}

// Renders the casters' depth as the light sees them. It changes the framebuffer, viewport and
// scissor state, so it has to run before DrawCamera sets up its own target.
void SceneDrawer::DrawShadowMap(const Matrix4x4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, shadowResolution_, shadowResolution_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, so that surfaces don't shadow
    // themselves through rounding.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProgram_);
    SetMatrix(depthProgram_, "uViewProjection", lightViewProjection);
    std::sort(casters_.begin(), casters_.end(), [](const Item& a, const Item& b) { return a.mesh < b.mesh; });
    // The depth pass reads no texture, so every caster of a mesh is one run.
    for (Item& item : casters_) item.texture = 0;
    DrawRuns(casters_.data(), casters_.size(), false);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws one camera into its rectangle of the target. The collecting comes first because the shadow
// decision depends on whether there are casters.
void SceneDrawer::DrawCamera(App& app, GpuCache& cache, const Camera& camera, const Target& target) {
    const Rect& r = camera.rect;
    const int x =
        static_cast<int>(std::lround(std::clamp(r.x, 0.0f, 1.0f) * static_cast<float>(target.width)));
    const int y =
        static_cast<int>(std::lround(std::clamp(r.y, 0.0f, 1.0f) * static_cast<float>(target.height)));
    // At least one pixel, so the aspect ratio below never divides by zero.
    const int w = std::max(
        1, static_cast<int>(std::lround(std::clamp(r.width, 0.0f, 1.0f) * static_cast<float>(target.width))));
    const int h = std::max(1, static_cast<int>(std::lround(std::clamp(r.height, 0.0f, 1.0f) *
                                                           static_cast<float>(target.height))));
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 viewProjection =
        camera.projectionMatrix(static_cast<float>(w) / static_cast<float>(h)) * view;

    Collect(app, cache, camera, target.ownTexture, viewProjection);
    const RenderSettings& settings = RenderSettings::Of(app);

    lights_.clear();
    app.FindObjectsOfType(lights_);
    const Light* light = nullptr;
    for (const Light* candidate : lights_)
        if (candidate->isActiveAndEnabled()) {
            // One light is used: the first active one in the order the app returns them.
            light = candidate;
            break;
        }
    int shadowMode = 0;
    Matrix4x4 lightViewProjection = Matrix4x4::identity();
    // The shadow pass is skipped when it could show nothing; shadowMode then stays 0 and no map is
    // bound.
    if (light && camera.renderShadows && light->shadows != Light::Shadows::None &&
        settings.shadowResolution > 0 && !casters_.empty()) {
        // The map is kept between frames and made anew when the setting changes.
        if (shadowResolution_ != settings.shadowResolution) {
            glDeleteTextures(1, &shadowMap_);
            glDeleteFramebuffers(1, &shadowFramebuffer_);
            shadowResolution_ = settings.shadowResolution;
            CreateDepthTarget(GL_DEPTH_COMPONENT24, shadowResolution_, shadowResolution_, GL_LINEAR, true,
                              shadowMap_, shadowFramebuffer_);
        }
        lightViewProjection = LightViewProjection(camera, *light, settings.shadowDistance);
        DrawShadowMap(lightViewProjection);
        // 0 is no shadow, 1 a hard one, 2 any other shadow setting of the light.
        shadowMode = light->shadows == Light::Shadows::Hard ? 1 : 2;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(x, y, w, h);
    // glClear ignores the viewport, so the scissor is what keeps the clear inside this camera's
    // rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    // The outline pass of an earlier camera may have left depth writes off, and then the clear
    // below would not touch depth.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    if (camera.clearFlags == Camera::ClearFlags::SolidColor) {
        const Color& c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else if (camera.clearFlags == Camera::ClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    glUseProgram(litProgram_);
    SetMatrix(litProgram_, "uViewProjection", viewProjection);
    SetMatrix(litProgram_, "uView", view);
    SetMatrix(litProgram_, "uLightViewProjection", lightViewProjection);
    const Vector3 lightDirection = light ? light->transform().forward().normalized() : Vector3{0, -1, 0};
    // Without a light the colour is black, so the placeholder direction adds nothing and the
    // ambient term remains.
    const Color lightColor = light ? light->color * light->intensity : Color{0, 0, 0, 1};
    glProgramUniform3f(litProgram_, glGetUniformLocation(litProgram_, "uLightDirection"), lightDirection.x,
                       lightDirection.y, lightDirection.z);
    glProgramUniform3f(litProgram_, glGetUniformLocation(litProgram_, "uLightColor"), lightColor.r,
                       lightColor.g, lightColor.b);
    const Color& ambient = settings.ambientLight;
    glProgramUniform3f(litProgram_, glGetUniformLocation(litProgram_, "uAmbient"), ambient.r, ambient.g,
                       ambient.b);
    glProgramUniform1i(litProgram_, glGetUniformLocation(litProgram_, "uShadowMode"), shadowMode);
    glProgramUniform1f(litProgram_, glGetUniformLocation(litProgram_, "uShadowStrength"),
                       light ? light->shadowStrength : 0.0f);
    glProgramUniform1f(litProgram_, glGetUniformLocation(litProgram_, "uShadowTexel"),
                       shadowResolution_ > 0 ? 1.0f / static_cast<float>(shadowResolution_) : 0.0f);
    glProgramUniform1i(litProgram_, glGetUniformLocation(litProgram_, "uFog"), settings.fog ? 1 : 0);
    glProgramUniform3f(litProgram_, glGetUniformLocation(litProgram_, "uFogColor"), settings.fogColor.r,
                       settings.fogColor.g, settings.fogColor.b);
    glProgramUniform2f(litProgram_, glGetUniformLocation(litProgram_, "uFogRange"), settings.fogStartDistance,
                       settings.fogEndDistance);
    glBindTextureUnit(1, shadowMode > 0 ? shadowMap_ : 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Opaque order doesn't affect the image, so items are grouped by mesh and then by texture to
    // give the fewest runs.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.texture < b.texture;
    });
    DrawRuns(opaque_.data(), opaque_.size(), true);

    if (const int samples = AmbientOcclusionSamples(app); samples > 0 && !opaque_.empty()) {
        // Runs after the opaque pass, whose depth it needs, and before outlines and transparent
        // items, which it therefore doesn't darken.
        DrawAmbientOcclusion(camera, target, x, y, w, h, samples);
        // The occlusion pass binds its own vertex array and program, so the scene's are restored
        // for the passes that follow.
        glBindVertexArray(vertexArray_);
        glUseProgram(litProgram_);
    }

    if (!outlined_.empty()) {
        // Mark each outlined body in the stencil, then draw its widened copy only outside the mark.
        std::sort(outlined_.begin(), outlined_.end(), [](const Item& a, const Item& b) {
            return a.outlineMode != b.outlineMode ? a.outlineMode < b.outlineMode : a.mesh < b.mesh;
        });
        for (Item& item : outlined_) item.texture = 0;
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        // Without a depth test the mark covers the whole silhouette, also where something stands
        // in front. All bodies are marked before any outline is drawn, so no outline crosses
        // another outlined body.
        glDisable(GL_DEPTH_TEST);
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glUseProgram(depthProgram_);
        SetMatrix(depthProgram_, "uViewProjection", viewProjection);
        DrawRuns(outlined_.data(), outlined_.size(), false);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Now pixels that carry no mark pass, which leaves the rim by which the widened copy
        // sticks out.
        glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glUseProgram(outlineProgram_);
        SetMatrix(outlineProgram_, "uViewProjection", viewProjection);
        glProgramUniform2f(outlineProgram_, glGetUniformLocation(outlineProgram_, "uViewportSize"),
                           static_cast<float>(w), static_cast<float>(h));
        size_t start = 0;
        while (start < outlined_.size()) {
            size_t end = start;
            while (end < outlined_.size() && outlined_[end].outlineMode == outlined_[start].outlineMode)
                ++end;
            auto mode = static_cast<Outline::Mode>(outlined_[start].outlineMode);
            if (mode == Outline::Mode::OutlineAll) {
                glDisable(GL_DEPTH_TEST);
            } else {
                glEnable(GL_DEPTH_TEST);
                // LEQUAL keeps the rim where nothing opaque is in front of it, GREATER where it
                // lies behind something.
                glDepthFunc(mode == Outline::Mode::OutlineVisible ? GL_LEQUAL : GL_GREATER);
            }
            DrawRuns(outlined_.data() + start, end - start, false);
            start = end;
        }
        glDisable(GL_STENCIL_TEST);
        // Removes the marks, so that a later camera which doesn't clear stencil starts without
        // them. The scissor limits this to the camera's rectangle.
        glClear(GL_STENCIL_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(litProgram_);
    }

    if (!transparent_.empty()) {
        const GpuMesh& quad = cache.MeshFor(Meshes::Of(app).Get(PrimitiveType::Quad));
        // Particles arrive without a mesh; they need one before the sort and before DrawRuns reads
        // it.
        for (Item& item : transparent_)
            if (!item.mesh) item.mesh = &quad;
        std::sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) {
            // Blending needs the farthest first. Mesh and texture decide only between equal
            // distances, so a mixed scene may take a call per item.
            if (a.distance != b.distance) return a.distance > b.distance;
            return a.mesh != b.mesh ? a.mesh < b.mesh : a.texture < b.texture;
        });
        glEnable(GL_BLEND);
        // Alpha gets its own factors so that coverage adds up in the target: 0.5 over 0.5 gives
        // 0.75, where the colour factors would give 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent items are tested against opaque depth but don't write their own, so they
        // can't hide one another.
        glDepthMask(GL_FALSE);
        DrawRuns(transparent_.data(), transparent_.size(), true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

// The last active level wins, and the table rises, so with Low and High both active the result is
// 16. It is 0 when none is.
int SceneDrawer::AmbientOcclusionSamples(App& app) const {
    const RenderFeatures& features = RenderFeatures::Of(app);
    int samples = 0;
    for (const auto& level : kAmbientOcclusionLevels)
        if (auto feature = features.Find(level.name); feature && feature->isActive()) samples = level.samples;
    return samples;
}

// Darkens the opaque image by multiplying it with a factor computed from depth. The copy has the
// size of the camera's rectangle and starts at 0,0, so cameras of different sizes on one frame
// recreate it in turn.
void SceneDrawer::DrawAmbientOcclusion(const Camera& camera, const Target& target, int x, int y, int w, int h,
                                       int samples) {
    // The pass reads the depth buffer it multiplies over, so it works on a copy.
    if (occlusionWidth_ != w || occlusionHeight_ != h) {
        glDeleteTextures(1, &occlusionDepth_);
        glDeleteFramebuffers(1, &occlusionFramebuffer_);
        occlusionWidth_ = w;
        occlusionHeight_ = h;
        // The format equals that of the render textures and the offscreen target, as GL refuses a
        // depth blit between different depth formats. Such a blit also demands nearest filtering.
        CreateDepthTarget(GL_DEPTH24_STENCIL8, w, h, GL_NEAREST, false, occlusionDepth_,
                          occlusionFramebuffer_);
    }
    // A blit obeys the scissor, whose rectangle is in target coordinates and would cut the copy
    // when x or y isn't 0.
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(target.framebuffer, occlusionFramebuffer_, x, y, x + w, y + h, 0, 0, w, h,
                           GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(occlusionProgram_);
    glProgramUniform1i(occlusionProgram_, glGetUniformLocation(occlusionProgram_, "uDepth"), 0);
    glProgramUniform2f(occlusionProgram_, glGetUniformLocation(occlusionProgram_, "uClip"),
                       camera.nearClipPlane, camera.farClipPlane);
    glProgramUniform1i(occlusionProgram_, glGetUniformLocation(occlusionProgram_, "uOrthographic"),
                       camera.orthographic ? 1 : 0);
    glProgramUniform1i(occlusionProgram_, glGetUniformLocation(occlusionProgram_, "uSamples"), samples);
    glProgramUniform2f(occlusionProgram_, glGetUniformLocation(occlusionProgram_, "uTexel"),
                       1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    glBindTextureUnit(0, occlusionDepth_);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // The result is source colour times what is already there: a factor of 0.8 over 0.5 leaves
    // 0.4.
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    // The core profile needs a vertex array bound even when no attribute is read; the three
    // vertices come from the shader.
    glBindVertexArray(emptyVertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Depth testing and writing are back on and blending off, as the opaque pass left them.
    glEnable(GL_DEPTH_TEST);
}

}  // namespace engine::gl
