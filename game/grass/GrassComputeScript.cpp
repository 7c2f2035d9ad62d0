/*
 * Uploads grass points at set-up and then, in each Update, culls them, dispatches a kernel and
 * issues an indirect draw. MainSetup creates the buffers, copies the shader and material and sends
 * the settings. A full set-up also rebuilds the bounds, culling tree and interactor list, while
 * the fast one reuses them and lists every point as visible. m_Initialized gates Update, so a
 * set-up that stops early draws nothing. A changed grassData reaches the GPU only through a new
 * set-up.
 */
#include "game/grass/GrassComputeScript.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/AppFind.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "game/settings/LocalPreferences.h"

using engine::ComputeBufferType;
using engine::GpuDevice;
using engine::Vector4;

namespace {
constexpr size_t kFastModeShortFadeAbove = 200'000;
}

int32_t GrassComputeScript::DispatchSize(size_t visible, uint32_t groupSize) {
    // With 130 visible indices and 64 threads a group this gives 2 + 1 = 3 groups, the last only
    // partly needed. The zero check also prevents a division by zero.
    if (visible == 0 || groupSize == 0) return 0;
    return static_cast<int32_t>(visible / groupSize) + 1;
}

int32_t GrassComputeScript::DrawBufferCapacity(int32_t configured, size_t maxStorageBytes) {
    // At 84 bytes a triangle, a limit of 134,217,728 bytes holds 1,597,830 triangles, so a
    // configured 2,500,000 is lowered to that. A negative setting counts as 0.
    const size_t fits = maxStorageBytes / DRAW_STRIDE;
    return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(std::max(configured, 0)), fits));
}

int32_t GrassComputeScript::TrianglesPerPoint(const SO_GrassSettings& settings) {
    // Each blade is a strip of segments: two triangles a segment, one for the tip.
    const int32_t blades = std::clamp(settings.allowedBladesPerVertex, 1, 8);
    const int32_t segments = std::clamp(settings.allowedSegmentsPerBlade, 1, 5);
    // The default 4 blades of 4 segments give 4 * 7 = 28 triangles; the clamps cap the result at 8
    // * 9 = 72.
    return blades * (2 * segments - 1);
}

void GrassComputeScript::OnEnable() {
    if (m_Initialized) OnDisable();
    MainSetup(true);
}

void GrassComputeScript::OnDisable() {
    if (m_Initialized) Release();
}

void GrassComputeScript::Reset() {
    m_fastMode = false;
    OnDisable();
    MainSetup(true);
}

// Keeps the tree, bounds and interactors of the last full set-up. The flag stops GetFrustumData
// from replacing the full index list that GrassFastList uploads.
void GrassComputeScript::ResetFaster() {
    m_fastMode = true;
    OnDisable();
    MainSetup(false);
}

// Also runs on a half-built set-up, where resetting an empty pointer does nothing. The tree,
// bounds and point data stay, which a fast set-up relies on.
void GrassComputeScript::Release() {
    m_InstantiatedComputeShader.reset();
    m_InstantiatedMaterial.reset();
    m_SourceVertBuffer.reset();
    m_DrawBuffer.reset();
    m_ArgsBuffer.reset();
    m_VisibleIDBuffer.reset();
    m_Initialized = false;
}

void GrassComputeScript::MainSetup(bool full) {
    m_MainCamera = engine::Camera::main(app());
    // The graphics settings' grass switch ("grass_value"): off sets up nothing, so no grass draws.
    if (!LocalPreferences::Get(LocalPreferences::GRASS_KEY)) return;
    if (grassData.empty()) return;
    if (!currentPresets || !currentPresets->shaderToUse || !currentPresets->materialToUse) {
        app().log().Warning("Missing Compute Shader/Material in grass Settings (" + gameObject().name() +
                            ")");
        return;
    }
    GpuDevice* device = GpuDevice::Of(app());
    if (!device) return;  // a back end without compute draws no grass

    const int32_t capacity = DrawBufferCapacity(maxBufferSize, device->maxStorageBufferBytes());
    const int count = static_cast<int>(grassData.size());
    m_SourceVertBuffer = device->CreateBuffer(count, SOURCE_VERT_STRIDE, ComputeBufferType::Structured);
    m_DrawBuffer = device->CreateBuffer(capacity, DRAW_STRIDE, ComputeBufferType::Append);
    m_ArgsBuffer = device->CreateBuffer(1, 20, ComputeBufferType::IndirectArguments);
    m_VisibleIDBuffer = device->CreateBuffer(count, 4, ComputeBufferType::Structured);
    if (!m_SourceVertBuffer || !m_DrawBuffer || !m_ArgsBuffer || !m_VisibleIDBuffer) {
        app().log().Warning("Grass of " + gameObject().name() + ": " + std::to_string(count) +
                            " points do not fit the device's storage buffers; no grass is drawn");
        Release();
        return;
    }
    // The worst case, with every point visible: 100,000 points at 28 triangles need 2,800,000,
    // more than the default 2,500,000. The 64-bit product keeps large point counts from
    // overflowing.
    const int64_t needed = static_cast<int64_t>(count) * TrianglesPerPoint(*currentPresets);
    if (needed > capacity)
        app().log().Warning("Grass of " + gameObject().name() + ": up to " + std::to_string(needed) +
                            " triangles, the draw buffer holds " + std::to_string(capacity) +
                            "; only what fits is drawn");

    PopulateEmptyList(grassData.size());
    m_Initialized = true;
    // Per-object copies, so the buffers bound below belong to this object and not to the shared
    // settings asset.
    m_InstantiatedComputeShader = *currentPresets->shaderToUse;
    m_InstantiatedMaterial = *currentPresets->materialToUse;
    m_SourceVertBuffer->SetData(grassData.data(), grassData.size() * sizeof(GrassData));

    engine::ComputeShader& shader = *m_InstantiatedComputeShader;
    m_IdGrassKernel = shader.FindKernel(engine::ComputeShader::kKernelName);
    shader.properties.SetBuffer("_SourceVertices", m_SourceVertBuffer);
    shader.properties.SetBuffer("_DrawTriangles", m_DrawBuffer);
    shader.properties.SetBuffer("_IndirectArgsBuffer", m_ArgsBuffer);
    shader.properties.SetBuffer("_VisibleIDBuffer", m_VisibleIDBuffer);
    shader.properties.SetInt("_DrawCapacity", capacity);
    m_InstantiatedMaterial->properties.SetBuffer("_DrawTriangles", m_DrawBuffer);
    shader.properties.SetInt("_NumSourceVertices", count);
    threadGroupSize = device->ThreadGroupSizeX(shader);

    // The order matters: the settings go into the copies made above, and the tree takes its root
    // box from the bounds.
    SetGrassDataBase(full);
    if (full) UpdateBounds();
    SetupQuadTree(full);
    // A new visible-index buffer is empty: the next frame fills it whatever the camera did.
    grassVisibleIDList.clear();
    if (!full) GrassFastList(grassData.size());
    visibilityStale_ = true;
}

void GrassComputeScript::PopulateEmptyList(size_t count) {
    empty.assign(count, -1);
}

void GrassComputeScript::SetGrassDataBase(bool full) {
    engine::ShaderProperties& p = m_InstantiatedComputeShader->properties;
    const SO_GrassSettings& s = *currentPresets;
    p.SetFloat("_Time", app().time().time);
    p.SetFloat("_GrassRandomHeightMin", s.grassRandomHeightMin);
    p.SetFloat("_GrassRandomHeightMax", s.grassRandomHeightMax);
    p.SetFloat("_WindSpeed", s.windSpeed);
    p.SetFloat("_WindStrength", s.windStrength);
    if (full) {
        p.SetFloat("_MinFadeDist", s.minFadeDistance);
        p.SetFloat("_MaxFadeDist", s.maxDrawDistance);
        // Interactors enabled after this scan are not picked up until the next full set-up.
        interactors.clear();
        std::vector<ShaderInteractor*> found;
        app().FindObjectsOfType(found);
        for (ShaderInteractor* interactor : found)
            if (interactor->isActiveAndEnabled()) interactors.emplace_back(*interactor);
    } else if (grassData.size() > kFastModeShortFadeAbove) {
        p.SetFloat("_MinFadeDist", 40);
        p.SetFloat("_MaxFadeDist", 50);
    } else {
        p.SetFloat("_MinFadeDist", s.minFadeDistance);
        p.SetFloat("_MaxFadeDist", s.maxDrawDistance);
    }
    p.SetFloat("_InteractorStrength", s.affectStrength);
    p.SetFloat("_BladeRadius", s.bladeRadius);
    p.SetFloat("_BladeForward", s.bladeForwardAmount);
    p.SetFloat("_BladeCurve", std::max(s.bladeCurveAmount, 0.0f));
    p.SetFloat("_BottomWidth", s.bottomWidth);
    p.SetInt("_MaxBladesPerVertex", s.allowedBladesPerVertex);
    p.SetInt("_MaxSegmentsPerBlade", s.allowedSegmentsPerBlade);
    p.SetFloat("_MinHeight", s.MinHeight);
    p.SetFloat("_MinWidth", s.MinWidth);
    p.SetFloat("_MaxHeight", s.MaxHeight);
    p.SetFloat("_MaxWidth", s.MaxWidth);
    m_InstantiatedMaterial->material.SetColor("_TopTint", s.topTint);
    m_InstantiatedMaterial->material.SetColor("_BottomTint", s.bottomTint);
}

// Only the first point is padded, by half a unit each way, so even a single point gets a box with
// volume. Points at x = 0 and x = 10, the first being at 0, give -0.5 to 10. grassData must not be
// empty, which MainSetup checks beforehand.
void GrassComputeScript::UpdateBounds() {
    const auto at = [](const GrassData& g) {
        return engine::Vector3{g.position[0], g.position[1], g.position[2]};
    };
    engine::Vector3 lo = at(grassData.front()) - engine::Vector3(0.5f, 0.5f, 0.5f);
    engine::Vector3 hi = at(grassData.front()) + engine::Vector3(0.5f, 0.5f, 0.5f);
    for (const GrassData& g : grassData) {
        lo = engine::Vector3::Min(lo, at(g));
        hi = engine::Vector3::Max(hi, at(g));
    }
    bounds.SetMinMax(lo, hi);
}

void GrassComputeScript::SetupQuadTree(bool full) {
    if (!full) return;
    cullingTree.emplace(bounds, currentPresets->cullingTreeDepth);
    for (int32_t i = 0; i < static_cast<int32_t>(grassData.size()); ++i) {
        const GrassData& g = grassData[static_cast<size_t>(i)];
        cullingTree->FindLeaf({g.position[0], g.position[1], g.position[2]}, i);
    }
    cullingTree->ClearEmpty();
    // Collected after pruning, so the pointers stay valid while the tree lives.
    leaves.clear();
    cullingTree->RetrieveAllLeaves(leaves);
}

void GrassComputeScript::GrassFastList(size_t count) {
    grassVisibleIDList.resize(count);
    for (size_t i = 0; i < count; ++i) grassVisibleIDList[i] = static_cast<int32_t>(i);
    m_VisibleIDBuffer->SetData(grassVisibleIDList.data(), count * sizeof(int32_t));
}

void GrassComputeScript::GetFrustumData() {
    engine::Camera* camera = m_MainCamera.Get();
    if (!camera) return;
    const engine::Vector3 position = camera->transform().position();
    const engine::Quaternion rotation = camera->transform().rotation();
    // The cached pose changes only when the code below runs, so slow drift adds up until it passes
    // a limit: 0.00001 units of movement or roughly 0.16 degrees of turn. A quaternion of opposite
    // sign for the same rotation gives a negative dot and merely causes an extra query.
    if (!visibilityStale_ && engine::Quaternion::Dot(m_cachedCamRot, rotation) > 0.999999f &&
        (m_cachedCamPos - position).sqrMagnitude() < 1e-10f)
        return;
    cameraOriginalFarPlane = camera->farClipPlane;
    // The planes are computed with the grass draw distance as the far plane, then the camera gets
    // its own value back, so its normal rendering keeps its range.
    camera->farClipPlane = currentPresets->maxDrawDistance;
    cameraFrustumPlanes = engine::CalculateFrustumPlanes(*camera);
    camera->farClipPlane = cameraOriginalFarPlane;
    if (!m_fastMode && cullingTree) {
        BoundsListVis.clear();
        // Overwrites the whole buffer first: if 900 points were visible and now 300 are, entries
        // 300 to 899 read -1 instead of old indices.
        m_VisibleIDBuffer->SetData(empty.data(), empty.size() * sizeof(int32_t));
        grassVisibleIDList.clear();
        cullingTree->RetrieveLeaves(cameraFrustumPlanes, BoundsListVis, grassVisibleIDList);
        m_VisibleIDBuffer->SetData(grassVisibleIDList.data(), grassVisibleIDList.size() * sizeof(int32_t));
    }
    m_cachedCamPos = position;
    m_cachedCamRot = rotation;
    visibilityStale_ = false;
}

void GrassComputeScript::SetGrassDataUpdate() {
    engine::ShaderProperties& p = m_InstantiatedComputeShader->properties;
    p.SetFloat("_Time", app().time().time);
    const engine::Transform& t = transform();
    p.SetMatrix("_LocalToWorld", engine::Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale()));
    if (!interactors.empty()) {
        interactorValues_.clear();
        // Destroyed interactors are skipped, not removed, so the length sent can fall to 0 while
        // the list is non-empty. Each entry holds the position in xyz and the radius in w.
        for (const auto& interactor : interactors)
            if (ShaderInteractor* live = interactor.Get())
                interactorValues_.emplace_back(live->transform().position(), live->radius);
        p.SetVectorArray("_PositionsMoving", interactorValues_);
        p.SetFloat("_InteractorsLength", static_cast<float>(interactorValues_.size()));
    }
    if (engine::Camera* camera = m_MainCamera.Get())
        p.SetVector("_CameraPositionWS", Vector4(camera->transform().position(), 0));
}

void GrassComputeScript::Update() {
    if (!m_Initialized) return;
    GetFrustumData();
    SetGrassDataUpdate();
    // Both resets must come before the dispatch; otherwise new triangles would be appended behind
    // those of the previous frame.
    m_DrawBuffer->SetCounterValue(0);
    m_ArgsBuffer->SetData(argsBufferReset.data(), sizeof argsBufferReset);
    m_DispatchSize = DispatchSize(grassVisibleIDList.size(), threadGroupSize);
    if (m_DispatchSize < 1) return;
    GpuDevice* device = GpuDevice::Of(app());
    if (!device) return;
    device->Dispatch(*m_InstantiatedComputeShader, m_IdGrassKernel, m_DispatchSize, 1, 1);
    // The vertex count comes from the arguments buffer the kernel wrote, so the CPU does not read
    // it back. Because castShadow is read here, changing it needs no new set-up.
    device->DrawProceduralIndirect(
        *m_InstantiatedMaterial, bounds, m_ArgsBuffer,
        currentPresets->castShadow ? engine::ShadowCastingMode::On : engine::ShadowCastingMode::Off, true,
        gameObject().layer());
}
