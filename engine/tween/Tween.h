#pragma once

#include <functional>
#include <memory>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Ease.h"

namespace engine {

class CanvasGroup;
class Object;
class RectTransform;
class Transform;
struct TweenState;

// A handle to one tween; cheap to copy. Every call on a handle whose tween has ended (completed,
// killed, or its target destroyed) does nothing. Setters return the handle for chaining:
//     Tween::Scale(panel, Vector3::one(), 0.5f).SetEase(Ease::OutBack).OnComplete([&] { ... });
class TweenHandle {
public:
    TweenHandle() = default;

    TweenHandle SetEase(Ease ease) const;
    // Seconds to wait before starting; the start value is read when the delay is over.
    TweenHandle SetDelay(float seconds) const;
    // Runs once when the tween reaches its end (or is killed with complete = true). Replaces an
    // earlier callback.
    TweenHandle OnComplete(std::function<void()> fn) const;
    // As above, and the callback is skipped when `owner` has been destroyed by then.
    TweenHandle OnComplete(const Object* owner, std::function<void()> fn) const;
    // True: advance by unscaled frame time (ignores Time::timeScale).
    TweenHandle SetUnscaled(bool unscaled = true) const;
    // Binds a tween to an object: it ends silently when the object is destroyed, and
    // Tween::Kill(object) stops it. Meant for Value tweens, whose callback belongs to someone.
    TweenHandle SetTarget(const Object& target) const;

    // Stops the tween. With complete, it first jumps to its end value and runs its completion
    // callback (now); without, the value stays where it is and no callback runs.
    void Kill(bool complete = false) const;
    // True until the tween has completed or been killed (also while it waits for its delay).
    bool IsActive() const;

private:
    friend class TweenSystem;
    explicit TweenHandle(std::weak_ptr<TweenState> state) : state_(std::move(state)) {}
    std::weak_ptr<TweenState> state_;
};

// Tweens: animate a value from where it is when the tween starts to a target over `seconds`,
// driven by the App's frame (TweenSystem, after LateUpdate). A tween started during a frame's tween
// pass (from a completion callback) first advances in the next frame. A tween whose target is
// destroyed ends silently. Transform and RectTransform tweens belong to the target's game object.
namespace Tween {

// Local scale.
TweenHandle Scale(Transform& target, Vector3 to, float seconds);
// Local position.
TweenHandle LocalMove(Transform& target, Vector3 to, float seconds);
// World position.
TweenHandle Move(Transform& target, Vector3 to, float seconds);
// World rotation, to the given Euler angles (degrees), each axis the short way round.
TweenHandle Rotate(Transform& target, Vector3 eulerTo, float seconds);
// Anchored position of a user-interface element.
TweenHandle AnchorPos(RectTransform& target, Vector2 to, float seconds);
// CanvasGroup alpha.
TweenHandle Fade(CanvasGroup& target, float to, float seconds);
// Calls `onUpdate` each frame with a value from `from` to `to` (the last call gives `to`). Runs in
// App::Current(); bind it to its owner with SetTarget.
TweenHandle Value(float from, float to, float seconds, std::function<void(float)> onUpdate);

// Stops every tween of a target: a GameObject, or one of its Transform-backed components
// (RectTransform) — those stop the object's transform and anchored-position tweens — or the
// component a tween was made for (CanvasGroup, or a SetTarget object). Completion callbacks run only
// with complete = true (after each tween jumps to its end). Returns the number of tweens stopped.
int Kill(const Object& target, bool complete = false);
int Kill(const Transform& target, bool complete = false);

}  // namespace Tween

}  // namespace engine
