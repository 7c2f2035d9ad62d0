#pragma once

#include <vector>

#include "engine/AppSystem.h"
#include "engine/Ref.h"

namespace engine {

class App;
class CameraRig;
class VirtualCamera;

// The App's camera rigs and enabled virtual cameras. It runs the rigs in the late phase, after the
// tweens, so cameras see every target where this frame's updates and tweens left it.
class CameraRigSystem : public AppSystem {
public:
    static constexpr int kOrder = 200;

    explicit CameraRigSystem(App& app) : app_(app) {}
    static CameraRigSystem& Of(App& app);

    void AddRig(CameraRig& rig);
    void AddCamera(VirtualCamera& camera);
    void RemoveCamera(VirtualCamera& camera);
    // Enabled virtual cameras, in the order they were enabled (destroyed ones read empty).
    const std::vector<Ref<VirtualCamera>>& cameras() const { return cameras_; }
    uint64_t NextActivation() { return ++activations_; }

    void LateFrame() override;

private:
    App& app_;
    std::vector<Ref<CameraRig>> rigs_;
    std::vector<Ref<VirtualCamera>> cameras_;
    uint64_t activations_ = 0;
};

}  // namespace engine
