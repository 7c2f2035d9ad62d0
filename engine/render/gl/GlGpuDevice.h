#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/render/FrustumPlanes.h"
#include "engine/render/GpuCompute.h"

namespace engine::gl {

// The GpuDevice of the GL 4.5 back end: storage buffers, compute programs (compiled once per
// source) and procedural indirect draws, which the scene drawer issues in each camera after the
// opaque renderers. Needs the renderer's context current while it is used and when destroyed;
// buffers that outlive it are left to the context.
class GlGpuDevice : public GpuDevice {
public:
    // `storageLimitBytes` caps the storage-buffer size below the driver's own limit (0: none).
    explicit GlGpuDevice(size_t storageLimitBytes = 0);
    ~GlGpuDevice() override;

    size_t maxStorageBufferBytes() const override { return maxStorageBytes_; }
    std::shared_ptr<ComputeBuffer> CreateBuffer(int count, int stride, ComputeBufferType type) override;
    uint32_t ThreadGroupSizeX(const ComputeShader& shader) override;
    void Dispatch(const ComputeShader& shader, int kernel, int groupsX, int groupsY, int groupsZ) override;
    void DrawProceduralIndirect(const ProceduralMaterial& material, const Bounds& bounds,
                                const std::shared_ptr<ComputeBuffer>& arguments,
                                ShadowCastingMode castShadows, bool receiveShadows, int layer) override;

    // The scene drawer's part: the queued draws seen by a camera (or, for a shadow map, those that
    // cast shadows, seen from the light), then the end of the frame.
    int DrawQueued(const Matrix4x4& viewProjection, uint32_t cullingMask);
    int DrawQueuedShadows(const Matrix4x4& lightViewProjection);
    void FrameDrawn() { queued_.clear(); }

private:
    struct Queued {
        const ProceduralMaterial* material;
        Bounds bounds;
        std::shared_ptr<ComputeBuffer> arguments;
        ShadowCastingMode castShadows;
        int layer;
    };
    int Draw(const Matrix4x4& viewProjection, uint32_t cullingMask, bool shadowPass);
    unsigned ProgramFor(const std::string& vertexSource, const std::string& fragmentSource);
    unsigned ComputeProgramFor(const std::string& source);
    void Apply(unsigned program, const ShaderProperties& properties);

    size_t maxStorageBytes_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Programs are shared by every user of a source; the user that set each one's uniforms last.
    std::map<unsigned, std::weak_ptr<char>> lastUser_;
    std::map<std::string, unsigned> computePrograms_;                      // by source
    std::map<std::string, std::map<std::string, unsigned>> drawPrograms_;  // by vertex, then fragment source
    std::vector<Queued> queued_;
    unsigned emptyVertexArray_ = 0;
};

}  // namespace engine::gl
