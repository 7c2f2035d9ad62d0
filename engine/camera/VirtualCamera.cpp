/*
 * Stamps and registers a camera on enable, and computes its pose from the follow and look-at
 * targets.
 */
#include "engine/camera/VirtualCamera.h"

#include "engine/camera/CameraRigSystem.h"

namespace engine {

void VirtualCamera::OnEnable() {
    CameraRigSystem& rigs = CameraRigSystem::Of(app());
    // A fresh, larger number on each enable is what lets the latest camera win a priority tie.
    activationOrder_ = rigs.NextActivation();
    rigs.AddCamera(*this);
}

CameraPose VirtualCamera::PoseAt(const Vector3& position, const GameObject* aim) {
    CameraPose pose;
    pose.position = position;
    pose.rotation = transform().rotation();
    pose.fieldOfView = fieldOfView;
    if (aim) {
        const Vector3 towards = aim->transform().position() - position;
        // A near-zero vector has no direction to look along, so the current rotation stays.
        if (towards.sqrMagnitude() > Vector3::kEpsilon * Vector3::kEpsilon)
            pose.rotation = Quaternion::LookRotation(towards, Vector3::up());
    }
    transform().SetPositionAndRotation(pose.position, pose.rotation);
    return pose;
}

CameraPose VirtualCamera::UpdatePose(float) {
    GameObject* target = follow.Get();
    return PoseAt(target ? target->transform().position() + followOffset : transform().position(),
                  lookAt.Get());
}

}  // namespace engine
