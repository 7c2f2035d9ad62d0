#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/camera/VirtualCamera.h"

namespace engine {

class Camera;

// How a change of live virtual camera moves the real camera: at once (Cut), or over blendTime
// seconds, evenly (Linear) or starting and ending slowly (EaseInOut).
enum class CameraBlendStyle { Cut, Linear, EaseInOut };

// Drives the Camera on its own object from the virtual cameras, after every component's Update and
// LateUpdate of the frame (it runs in the App's late phase, so it sees this frame's targets).
//
// Rules:
// - Only while some virtual camera is live does the rig touch the camera (position, rotation, field
//   of view). With none live it leaves the camera alone, so whatever else places it (a first-person
//   controller) stands.
// - When the live camera changes the rig blends from the previous live camera's pose (still updated
//   each frame while it takes part) to the new one over blendTime seconds of scaled time. A change
//   during a blend starts a new blend from the pose shown at that moment. The first live camera, or
//   one going live after none was, is cut to.
// - Position blends linearly, rotation spherically, field of view linearly, by the style's curve.
class CameraRig : public Behaviour {
public:
    CameraBlendStyle blendStyle = CameraBlendStyle::EaseInOut;
    float blendTime = 2;  // seconds

    // The live virtual camera (highest priority, latest enabled on a tie), or null.
    VirtualCamera* ActiveVirtualCamera() const { return live_.Get(); }
    bool IsBlending() const { return blending_; }
    // Fraction of the current blend done, 0..1 (1 when not blending).
    float blendProgress() const;

    // Picks the live camera and places the real camera; called once a frame in the late phase.
    void ManualUpdate(float dt);

    void Awake() override;

private:
    VirtualCamera* ChooseLive() const;

    Ref<VirtualCamera> live_;
    Ref<VirtualCamera> from_;
    CameraPose fromPose_;  // pose blended from when the previous camera is gone, or a frozen pose
    bool fromIsFrozen_ = false;
    bool blending_ = false;
    float blendElapsed_ = 0;
    CameraPose shown_;
    bool hasShown_ = false;
};

}  // namespace engine
