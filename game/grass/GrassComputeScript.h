#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Bounds.h"
#include "engine/render/FrustumPlanes.h"
#include "engine/render/GpuCompute.h"
#include "game/grass/CullingTreeNode.h"
#include "game/grass/GrassData.h"
#include "game/grass/SO_GrassSettings.h"
#include "game/grass/ShaderInteractor.h"

namespace engine {
class Camera;
}

// Turns the object's painted grass points into blades on the GPU every frame: a kernel reads the
// visible points, appends blade triangles to the draw buffer and counts their vertices into the
// arguments buffer, which one indirect draw reads. Visibility comes from the culling tree, queried
// only when the camera has moved or turned.
class GrassComputeScript : public engine::Behaviour {
public:
    static constexpr int SOURCE_VERT_STRIDE = 44;
    static constexpr int DRAW_STRIDE = 84;
    // Triangles a kernel may append: the device's storage limit may lower it.
    static constexpr int kDefaultMaxBufferSize = 2'500'000;

    bool autoUpdate = false;
    engine::Ref<engine::Camera> m_MainCamera;
    std::shared_ptr<SO_GrassSettings> currentPresets;
    std::vector<engine::Ref<ShaderInteractor>> interactors;
    std::vector<GrassData> grassData;
    std::vector<int32_t> grassVisibleIDList;
    bool m_Initialized = false;
    std::shared_ptr<engine::ComputeBuffer> m_SourceVertBuffer, m_DrawBuffer, m_ArgsBuffer;
    std::optional<engine::ComputeShader> m_InstantiatedComputeShader;
    std::shared_ptr<engine::ComputeBuffer> m_VisibleIDBuffer;
    std::optional<engine::ProceduralMaterial> m_InstantiatedMaterial;
    int32_t m_IdGrassKernel = -1;
    int32_t m_DispatchSize = 0;
    uint32_t threadGroupSize = 0;
    engine::Bounds bounds;
    std::array<uint32_t, 5> argsBufferReset{0, 1, 0, 0, 0};
    std::optional<CullingTreeNode> cullingTree;
    std::vector<engine::Bounds> BoundsListVis;
    std::vector<const CullingTreeNode*> leaves;
    engine::FrustumPlanes cameraFrustumPlanes{};
    float cameraOriginalFarPlane = 0;
    std::vector<int32_t> empty;
    engine::Vector3 m_cachedCamPos;
    engine::Quaternion m_cachedCamRot;
    bool m_fastMode = false;
    // Capacity of the draw buffer in triangles, checked against the device's storage limit at set-up.
    int32_t maxBufferSize = kDefaultMaxBufferSize;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void MainSetup(bool full);
    void Reset();
    void ResetFaster();
    // The painted points, read and replaced by the painting tool.
    const std::vector<GrassData>& GetGrassPaintedDataList() const { return grassData; }
    void SetGrassPaintedDataList(std::vector<GrassData> points) { grassData = std::move(points); }

    // Thread groups for `visible` indices at `groupSize` threads a group: whole groups plus one
    // when any index is visible.
    static int32_t DispatchSize(size_t visible, uint32_t groupSize);
    // Triangles the draw buffer can hold: the configured capacity, lowered to what one storage
    // buffer of the device can take.
    static int32_t DrawBufferCapacity(int32_t configured, size_t maxStorageBytes);
    // Triangles the kernel builds from one point with the settings' blades and segments.
    static int32_t TrianglesPerPoint(const SO_GrassSettings& settings);

private:
    void Release();
    void PopulateEmptyList(size_t count);
    void SetGrassDataBase(bool full);
    void UpdateBounds();
    void SetupQuadTree(bool full);
    void GrassFastList(size_t count);
    void GetFrustumData();
    void SetGrassDataUpdate();

    bool visibilityStale_ = true;
    std::vector<engine::Vector4> interactorValues_;
};
