/*
 * Provides the calls that create tweens and the handles that configure or stop them. Each creating
 * call wraps its target and end value in a driver, which knows how to read the start value and
 * write an eased one, and passes it to the app's TweenSystem with a key for later kills. The
 * system then calls Begin once, Apply while the tween runs and ApplyEnd at the end, checking Alive
 * beforehand. Handles hold only a weak pointer to the tween's state, so they never prolong its
 * life.
 */
#include "engine/tween/Tween.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

enum class TransformChannel { Scale, LocalPosition, Position, Rotation };

// Animates one transform property, chosen by the channel; Read and Write must map each channel to
// the same property.
class TransformDriver final : public TweenDriver {
public:
    TransformDriver(GameObject& object, TransformChannel channel, Vector3 to)
        : object_(object), channel_(channel), to_(to) {}

    bool Alive() const override { return object_.IsAlive(); }
    // Runs after the delay, so the tween starts from wherever the object is by then. For rotation
    // it also replaces the target: from 350 to 10 degrees becomes 350 to 370, so plain
    // interpolation turns 20 degrees forward instead of 340 back.
    void Begin() override {
        from_ = Read();
        if (channel_ == TransformChannel::Rotation)
            // Each angle turns the short way round from where it starts.
            to_ = {from_.x + Mathf::DeltaAngle(from_.x, to_.x), from_.y + Mathf::DeltaAngle(from_.y, to_.y),
                   from_.z + Mathf::DeltaAngle(from_.z, to_.z)};
    }
    // Unclamped because Back and Elastic curves leave 0..1: from 0 to 10, e = 1.1 must give 11.
    void Apply(float e) override { Write(Vector3::LerpUnclamped(from_, to_, e)); }
    // Writes the target itself, free of interpolation rounding. For rotation this is the angle
    // adjusted by Begin, so Begin must have run first.
    void ApplyEnd() override { Write(to_); }

private:
    Vector3 Read() const {
        const Transform& t = object_->transform();
        switch (channel_) {
            case TransformChannel::Scale:
                return t.localScale();
            case TransformChannel::LocalPosition:
                return t.localPosition();
            case TransformChannel::Position:
                return t.position();
            case TransformChannel::Rotation:
                return t.eulerAngles();
        }
        return {};
    }
    void Write(const Vector3& v) {
        Transform& t = object_->transform();
        switch (channel_) {
            case TransformChannel::Scale:
                t.SetLocalScale(v);
                break;
            case TransformChannel::LocalPosition:
                t.SetLocalPosition(v);
                break;
            case TransformChannel::Position:
                t.SetPosition(v);
                break;
            case TransformChannel::Rotation:
                t.SetEulerAngles(v);
                break;
        }
    }

    // Read and Write use this without a check, so callers must have seen Alive return true.
    Ref<GameObject> object_;
    TransformChannel channel_;
    Vector3 from_;
    Vector3 to_;
};

// Moves a RectTransform's anchored position. It watches the component itself, although the tween
// is keyed by the game object.
class AnchorDriver final : public TweenDriver {
public:
    AnchorDriver(RectTransform& target, Vector2 to) : target_(target), to_(to) {}
    bool Alive() const override { return target_.IsAlive(); }
    void Begin() override { from_ = target_->anchoredPosition(); }
    void Apply(float e) override { target_->SetAnchoredPosition(Vector2::LerpUnclamped(from_, to_, e)); }
    void ApplyEnd() override { target_->SetAnchoredPosition(to_); }

private:
    Ref<RectTransform> target_;
    Vector2 from_;
    Vector2 to_;
};

// Animates a CanvasGroup's alpha, writing the field directly.
class FadeDriver final : public TweenDriver {
public:
    FadeDriver(CanvasGroup& target, float to) : target_(target), to_(to) {}
    bool Alive() const override { return target_.IsAlive(); }
    void Begin() override { from_ = target_->alpha; }
    void Apply(float e) override { target_->alpha = Mathf::LerpUnclamped(from_, to_, e); }
    void ApplyEnd() override { target_->alpha = to_; }

private:
    Ref<CanvasGroup> target_;
    float from_ = 0;
    float to_;
};

// Feeds interpolated numbers to a callback. It has no target to watch, so Alive is constant and
// only a key given through SetTarget can end the tween with an object. Begin has nothing to read,
// as the start value is given.
class ValueDriver final : public TweenDriver {
public:
    ValueDriver(float from, float to, std::function<void(float)> onUpdate)
        : from_(from), to_(to), onUpdate_(std::move(onUpdate)) {}
    bool Alive() const override { return true; }
    void Begin() override {}
    void Apply(float e) override {
        if (onUpdate_) onUpdate_(Mathf::LerpUnclamped(from_, to_, e));
    }
    void ApplyEnd() override {
        if (onUpdate_) onUpdate_(to_);
    }

private:
    float from_;
    float to_;
    std::function<void(float)> onUpdate_;
};

// Transform-backed components share their object's tweens.
const Object* KillKeyOf(const Object& target) {
    if (auto* rect = dynamic_cast<const RectTransform*>(&target)) return &rect->gameObject();
    return &target;
}

// Keys the tween by the game object rather than the transform, so one kill on the object reaches
// its scale, move and rotation tweens together.
TweenHandle StartTransform(Transform& target, TransformChannel channel, Vector3 to, float seconds) {
    GameObject& object = target.gameObject();
    return TweenSystem::Of(object.app())
        .Start(std::make_unique<TransformDriver>(object, channel, to), &object, seconds);
}

}  // namespace

// The ease is read at each advance, so changing it mid-tween takes effect on the next one. As in
// the other setters, an expired state is skipped and the handle is still returned, which keeps
// chains valid.
TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (auto s = state_.lock()) s->ease = ease;
    return *this;
}

TweenHandle TweenHandle::SetDelay(float seconds) const {
    // Negative values become 0. Once the tween has started, the delay is no longer consulted.
    if (auto s = state_.lock()) s->delay = seconds > 0 ? seconds : 0;
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> fn) const {
    if (auto s = state_.lock()) {
        s->onComplete = std::move(fn);
        // Clears the owner left by an earlier OnComplete, which could otherwise suppress the new
        // callback.
        s->hasCompleteOwner = false;
        s->completeOwner.reset();
    }
    return *this;
}

TweenHandle TweenHandle::OnComplete(const Object* owner, std::function<void()> fn) const {
    if (auto s = state_.lock()) {
        s->onComplete = std::move(fn);
        // The separate flag tells "no owner given" from "owner gone": only the latter skips the
        // callback.
        s->hasCompleteOwner = owner != nullptr;
        s->completeOwner = owner ? owner->handle() : nullptr;
    }
    return *this;
}

TweenHandle TweenHandle::SetUnscaled(bool unscaled) const {
    if (auto s = state_.lock()) s->unscaled = unscaled;
    return *this;
}

TweenHandle TweenHandle::SetTarget(const Object& target) const {
    if (auto s = state_.lock()) {
        // Replaces the former key, so kills by the old object no longer find this tween. Key and
        // handle change together: KillKey compares the pointer, while KeyAlive looks at the
        // handle.
        s->key = KillKeyOf(target);
        s->keyHandle = s->key->handle();
    }
    return *this;
}

void TweenHandle::Kill(bool complete) const {
    if (auto s = state_.lock()) s->system->Kill(*s, complete);
}

bool TweenHandle::IsActive() const {
    auto s = state_.lock();
    // A finished tween can stay in the system's list until the next cleanup, so a state that still
    // locks isn't enough.
    return s && !s->finished;
}

namespace Tween {

TweenHandle Scale(Transform& target, Vector3 to, float seconds) {
    return StartTransform(target, TransformChannel::Scale, to, seconds);
}

TweenHandle LocalMove(Transform& target, Vector3 to, float seconds) {
    return StartTransform(target, TransformChannel::LocalPosition, to, seconds);
}

TweenHandle Move(Transform& target, Vector3 to, float seconds) {
    return StartTransform(target, TransformChannel::Position, to, seconds);
}

TweenHandle Rotate(Transform& target, Vector3 eulerTo, float seconds) {
    return StartTransform(target, TransformChannel::Rotation, eulerTo, seconds);
}

TweenHandle AnchorPos(RectTransform& target, Vector2 to, float seconds) {
    return TweenSystem::Of(target.app())
        .Start(std::make_unique<AnchorDriver>(target, to), KillKeyOf(target), seconds);
}

// Keyed by the group itself, so Kill on its game object leaves the fade running.
TweenHandle Fade(CanvasGroup& target, float to, float seconds) {
    return TweenSystem::Of(target.app()).Start(std::make_unique<FadeDriver>(target, to), &target, seconds);
}

// Starts without a key, so only its handle can stop it until SetTarget binds it.
TweenHandle Value(float from, float to, float seconds, std::function<void(float)> onUpdate) {
    return TweenSystem::Of(App::Current())
        .Start(std::make_unique<ValueDriver>(from, to, std::move(onUpdate)), nullptr, seconds);
}

// Finds the app through the key, which must be a GameObject or a Component; for other objects, or
// when the app has no TweenSystem, it returns 0.
int Kill(const Object& target, bool complete) {
    const Object* key = KillKeyOf(target);
    App* app = nullptr;
    if (auto* object = dynamic_cast<const GameObject*>(key))
        app = &object->app();
    else if (auto* component = dynamic_cast<const Component*>(key))
        app = &component->app();
    TweenSystem* system = app ? app->FindSystem<TweenSystem>() : nullptr;
    return system ? system->KillKey(key, complete) : 0;
}

// Redirects to the game object, the key under which StartTransform files its tweens.
int Kill(const Transform& target, bool complete) {
    return Kill(target.gameObject(), complete);
}

}  // namespace Tween

}  // namespace engine
