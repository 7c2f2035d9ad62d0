#pragma once

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// Where a virtual camera wants the real camera to be this frame.
struct CameraPose {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    float fieldOfView = 60;
};

// A camera placement that the camera rig (CameraRig, on the main camera) may drive the real camera
// with. Among the enabled virtual cameras on active objects the one with the highest priority is
// live; on a tie the one enabled most recently wins. Each frame the rig asks the live camera (and
// the one it blends from) for its pose.
//
// Pose: with a follow target the position is the target's position + followOffset (world axes),
// otherwise the virtual camera's own position; with a look-at target it looks at the target's
// position (world up), otherwise it keeps its own rotation. A look-at target at the camera's own
// position leaves the rotation as it was. The virtual camera's own transform is moved to the pose, so
// it can be inspected and the next frame starts from there.
class VirtualCamera : public Behaviour {
public:
    int priority = 10;
    Ref<GameObject> follow;
    Ref<GameObject> lookAt;
    Vector3 followOffset;
    float fieldOfView = 60;  // vertical, degrees

    // Position and rotation for this frame (frame time dt), which the rig applies or blends.
    virtual CameraPose UpdatePose(float dt);

    // Order in which virtual cameras were last enabled (larger = later), for ties of priority.
    uint64_t activationOrder() const { return activationOrder_; }

    void OnEnable() override;

protected:
    // The pose at `position` looking at `aim` (keeping the own rotation without one), also written to
    // the own transform.
    CameraPose PoseAt(const Vector3& position, const GameObject* aim);

private:
    uint64_t activationOrder_ = 0;
};

}  // namespace engine
