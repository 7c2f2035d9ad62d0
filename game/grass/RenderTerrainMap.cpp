/*
 * Renders the ground from above into a texture and hands the result to shaders as global values.
 * OnEnable and Start run the same chain: GetBounds measures the renderers, SetUpCam fits the
 * camera to that box, and DrawToMap renders and publishes. Only OnEnable resets the box and
 * creates the texture, so it has to run before any drawing. With RealTimeDiffuse set, Start also
 * schedules UpdateTex, which leaves the camera enabled.
 */
#include "game/grass/RenderTerrainMap.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"

using engine::Bounds;
using engine::Vector3;

Bounds RenderTerrainMap::WorldBounds(const engine::Renderer& renderer) {
    const engine::Transform& t = renderer.transform();
    if (!renderer.mesh || renderer.mesh->vertices.empty()) return Bounds(t.position(), Vector3::zero());
    const engine::Matrix4x4 m = engine::Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale());
    Vector3 lo = m.MultiplyPoint3x4(renderer.mesh->vertices.front()), hi = lo;
    // Transforming each vertex, not just the corners of a local box, keeps the result tight for a
    // rotated mesh.
    for (const Vector3& v : renderer.mesh->vertices) {
        const Vector3 w = m.MultiplyPoint3x4(v);
        lo = Vector3::Min(lo, w);
        hi = Vector3::Max(hi, w);
    }
    Bounds box;
    box.SetMinMax(lo, hi);
    return box;
}

void RenderTerrainMap::OnEnable() {
    bounds = Bounds(transform().position(), Vector3::zero());
    // Replacing the texture releases the previous one (a second switch-on keeps no stale target).
    tempTex = engine::Texture::CreateRenderTexture(resolution, resolution);
    GetBounds();
    SetUpCam();
    DrawDiffuseMap();
}

void RenderTerrainMap::Start() {
    GetBounds();
    SetUpCam();
    DrawDiffuseMap();
    if (RealTimeDiffuse)
        InvokeRepeating(
            "UpdateTex", [this] { UpdateTex(); }, 1, repeatRate);
}

void RenderTerrainMap::GetBounds() {
    for (const auto& ref : renderers) {
        const engine::Renderer* renderer = ref.Get();
        if (!renderer) continue;
        // A diagonal below 0.1 marks the starting box; moving it to the renderer's position keeps
        // this object's own position from stretching the result.
        if (bounds.size().magnitude() < 0.1f)
            bounds = Bounds(renderer->transform().position(), Vector3::zero());
        const Bounds box = WorldBounds(*renderer);
        bounds.SetMinMax(Vector3::Min(bounds.min(), box.min()), Vector3::Max(bounds.max(), box.max()));
    }
}

void RenderTerrainMap::SetUpCam() {
    if (!camToDrawWith) camToDrawWith = gameObject().GetComponentInChildren<engine::Camera>(true);
    engine::Camera* camera = camToDrawWith.Get();
    if (!camera) return;
    camera->cullingMask = layer;
    camera->orthographic = true;
    // A flat 100 by 100 ground has a diagonal of about 141.4; divided by 2.5 that gives 56.6, half
    // the view's height, so the view spans about 113 units.
    camera->orthographicSize = bounds.size().magnitude() / adjustScaling;
    engine::Transform& t = camera->transform();
    engine::Transform* parent = t.parent();
    // Unparented while it is placed, then given back its parent, or this object if it had none.
    // The rotation is not set here, so the camera must already look down.
    t.SetParent(nullptr, true);
    t.SetPosition({bounds.center.x, bounds.center.y + bounds.extents.y + 5, bounds.center.z});
    t.SetParent(parent ? parent : &transform(), true);
}

void RenderTerrainMap::DrawToMap(std::string_view name) {
    engine::Camera* camera = camToDrawWith.Get();
    if (!camera) return;
    camera->SetEnabled(true);
    camera->targetTexture = tempTex;
    camera->requiresDepthTexture = true;
    engine::RenderSettings& settings = engine::RenderSettings::Of(app());
    const Vector3 p = camera->transform().position();
    settings.SetGlobalFloat(kCamSize, camera->orthographicSize);
    settings.SetGlobalVector(kCamPos, {p.x, p.y, p.z, 0});
    camera->Render();
    settings.SetGlobalTexture(name, tempTex);
    camera->SetEnabled(false);
}

void RenderTerrainMap::UpdateTex() {
    engine::Camera* camera = camToDrawWith.Get();
    if (!camera) return;
    camera->SetEnabled(true);
    camera->targetTexture = tempTex;
    engine::RenderSettings::Of(app()).SetGlobalTexture(kTerrainDiffuse, tempTex);
}
