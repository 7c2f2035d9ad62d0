/*
 * Registers rigs and virtual cameras as Refs and, once per late phase, drops dead rigs and updates
 * the active ones, which read the camera list back.
 */
#include "engine/camera/CameraRigSystem.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Time.h"
#include "engine/camera/CameraRig.h"
#include "engine/camera/VirtualCamera.h"

namespace engine {

CameraRigSystem& CameraRigSystem::Of(App& app) {
    return app.System<CameraRigSystem>(kOrder);
}

void CameraRigSystem::AddRig(CameraRig& rig) {
    rigs_.emplace_back(rig);
}

void CameraRigSystem::AddCamera(VirtualCamera& camera) {
    // Removing first prevents duplicates and moves a re-enabled camera to the end.
    RemoveCamera(camera);
    cameras_.emplace_back(camera);
}

void CameraRigSystem::RemoveCamera(VirtualCamera& camera) {
    std::erase_if(cameras_, [&](const Ref<VirtualCamera>& c) { return !c || c.Get() == &camera; });
}

void CameraRigSystem::LateFrame() {
    std::erase_if(rigs_, [](const Ref<CameraRig>& r) { return !r; });
    const float dt = app_.time().deltaTime;
    // Indexing stays valid if an update appends a rig and the vector reallocates.
    for (size_t i = 0; i < rigs_.size(); ++i)
        if (CameraRig* rig = rigs_[i].Get(); rig && rig->isActiveAndEnabled()) rig->ManualUpdate(dt);
}

}  // namespace engine
