#pragma once

#include <string>

#include "engine/camera/VirtualCamera.h"

namespace engine {

// One input-driven value of a free-look camera. Each frame value += input × speed, where input is
// the named axis read through the App's CameraInputAxis (per-frame values such as a pointer delta,
// so speed has no time factor); invert flips the input. A wrapping axis stays in [minValue, maxValue)
// by wrapping round, any other is clamped to [minValue, maxValue]. An empty axis name reads no input.
struct CameraAxis {
    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    bool wrap = false;
    float speed = 1;
    bool invert = false;
    std::string inputAxisName;
};

// A third-person camera orbiting its follow target: xAxis is the orbit's yaw in degrees (0 looks
// along world +z from behind the target), yAxis runs from 0 (low, close to bottomHeight) to 1 (high,
// topHeight) at `radius` metres from the target horizontally. It looks at lookAt, or at the follow
// target when lookAt is unset. Without a follow target it holds its own pose.
class FreeLookCamera : public VirtualCamera {
public:
    CameraAxis xAxis{0, 0, 360, true, 1, false, "Mouse X"};
    CameraAxis yAxis{0.5f, 0, 1, false, 0.01f, true, "Mouse Y"};
    float radius = 4;
    float bottomHeight = 0.5f;
    float topHeight = 4;

    CameraPose UpdatePose(float dt) override;

private:
    void Drive(CameraAxis& axis);
};

}  // namespace engine
