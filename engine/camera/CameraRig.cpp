#include "engine/camera/CameraRig.h"

#include "engine/camera/CameraRigSystem.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {

float Curve(CameraBlendStyle style, float t) {
    t = Mathf::Clamp01(t);
    return style == CameraBlendStyle::EaseInOut ? t * t * (3 - 2 * t) : t;
}

CameraPose Blend(const CameraPose& a, const CameraPose& b, float t) {
    return {Vector3::LerpUnclamped(a.position, b.position, t), Quaternion::Slerp(a.rotation, b.rotation, t),
            Mathf::LerpUnclamped(a.fieldOfView, b.fieldOfView, t)};
}

}  // namespace

void CameraRig::Awake() {
    CameraRigSystem::Of(app()).AddRig(*this);
}

float CameraRig::blendProgress() const {
    if (!blending_ || blendTime <= 0) return 1;
    return Mathf::Clamp01(blendElapsed_ / blendTime);
}

VirtualCamera* CameraRig::ChooseLive() const {
    VirtualCamera* best = nullptr;
    for (const Ref<VirtualCamera>& ref : CameraRigSystem::Of(app()).cameras()) {
        VirtualCamera* c = ref.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->activationOrder() > best->activationOrder()))
            best = c;
    }
    return best;
}

void CameraRig::ManualUpdate(float dt) {
    VirtualCamera* live = ChooseLive();
    if (!live) {
        // Nothing live (also when the live camera was destroyed): hands off, and the next camera that
        // goes live is cut to.
        live_.Reset();
        from_.Reset();
        blending_ = false;
        hasShown_ = false;
        return;
    }
    if (live != live_.Get()) {
        if (hasShown_ && blendStyle != CameraBlendStyle::Cut && blendTime > 0) {
            // Blend from what is on screen now. A blend cut short starts again from the pose it had
            // reached, frozen; otherwise the previous camera keeps moving while it fades out (frozen
            // too when it is gone).
            fromIsFrozen_ = blending_ || !live_;
            from_ = fromIsFrozen_ ? Ref<VirtualCamera>() : live_;
            fromPose_ = shown_;
            blending_ = true;
            blendElapsed_ = 0;
        } else {
            blending_ = false;
        }
        live_ = Ref<VirtualCamera>(live);
    }

    CameraPose pose = live->UpdatePose(dt);
    if (blending_) {
        blendElapsed_ += dt;
        VirtualCamera* from = from_.Get();
        const CameraPose start = (!fromIsFrozen_ && from) ? from->UpdatePose(dt) : fromPose_;
        if (!fromIsFrozen_ && from) fromPose_ = start;
        if (blendElapsed_ >= blendTime) {
            blending_ = false;
            from_.Reset();
        } else {
            pose = Blend(start, pose, Curve(blendStyle, blendElapsed_ / blendTime));
        }
    }
    shown_ = pose;
    hasShown_ = true;
    if (Camera* camera = gameObject().GetComponent<Camera>()) {
        camera->transform().SetPositionAndRotation(pose.position, pose.rotation);
        camera->fieldOfView = pose.fieldOfView;
    }
}

}  // namespace engine
