/*
 * Turns two input-driven axis values into an orbit position around the follow target, then lets
 * PoseAt aim and store the pose.
 */
#include "engine/camera/FreeLookCamera.h"

#include <cmath>

#include "engine/camera/CameraInputAxis.h"
#include "engine/math/Mathf.h"

namespace engine {

void FreeLookCamera::Drive(CameraAxis& axis) {
    if (!axis.inputAxisName.empty()) {
        const float input = CameraInputAxis::Of(app()).GetAxis(app(), axis.inputAxisName);
        axis.value += (axis.invert ? -input : input) * axis.speed;
    }
    const float range = axis.maxValue - axis.minValue;
    if (axis.wrap && range > 0) {
        // Shifting by minValue makes the wrap work for any range: with 0 to 360, a value of 370
        // becomes 10.
        axis.value = axis.minValue + Mathf::Repeat(axis.value - axis.minValue, range);
    } else {
        axis.value = Mathf::Clamp(axis.value, axis.minValue, axis.maxValue);
    }
}

CameraPose FreeLookCamera::UpdatePose(float) {
    // Both axes advance before the target check, so input still accumulates without a target.
    Drive(xAxis);
    Drive(yAxis);
    GameObject* target = follow.Get();
    if (!target) return PoseAt(transform().position(), lookAt.Get());
    const Vector3 centre = target->transform().position();
    const float height = Mathf::Lerp(bottomHeight, topHeight, yAxis.value);
    // At yaw 0 the offset is straight behind on -z.
    const Vector3 offset = Quaternion::Euler(0, xAxis.value, 0) * Vector3(0, height, -radius);
    // Looks at lookAt when set, otherwise at what it follows.
    return PoseAt(centre + offset, lookAt ? lookAt.Get() : target);
}

}  // namespace engine
