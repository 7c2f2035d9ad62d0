#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/AppSystem.h"
#include "engine/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {

class App;

// What one kind of tween does with its target.
class TweenDriver {
public:
    virtual ~TweenDriver() = default;
    // False when the target is gone.
    virtual bool Alive() const = 0;
    // Reads the start value from the target.
    virtual void Begin() = 0;
    // Writes the value at eased progress `e` (0 = start, 1 = end).
    virtual void Apply(float e) = 0;
    // Writes the exact end value.
    virtual void ApplyEnd() = 0;
};

// The state of one tween, shared by the system (owner) and its handles (weak).
struct TweenState {
    std::unique_ptr<TweenDriver> driver;
    // Kill key: the object whose tweens Tween::Kill stops, and its liveness handle.
    const Object* key = nullptr;
    std::shared_ptr<ObjectHandle> keyHandle;
    float duration = 0;
    float delay = 0;
    float delayElapsed = 0;
    float elapsed = 0;
    Ease ease = kDefaultEase;
    bool unscaled = false;
    bool started = false;
    bool finished = false;
    std::function<void()> onComplete;
    std::shared_ptr<ObjectHandle> completeOwner;
    bool hasCompleteOwner = false;
    class TweenSystem* system = nullptr;
};

// Runs the App's tweens in LateFrame, in creation order; completion callbacks of tweens that end in
// the same frame run in that order, during the pass. Callbacks may start tweens (first advanced next
// frame) and kill others (a killed tween does not complete). Main thread only.
class TweenSystem : public AppSystem {
public:
    static constexpr int kOrder = 100;
    explicit TweenSystem(App& app) : app_(app) {}
    ~TweenSystem() override;

    static TweenSystem& Of(App& app);

    // Registers a tween for `driver` whose kill key is `key` (may be null).
    TweenHandle Start(std::unique_ptr<TweenDriver> driver, const Object* key, float seconds);
    // See Tween::Kill. `key` is already the kill key.
    int KillKey(const Object* key, bool complete);
    void Kill(TweenState& state, bool complete);

    // Tweens not yet completed or killed.
    size_t ActiveCount() const;

    void LateFrame() override;

private:
    void Advance(TweenState& state, float dt);
    void Finish(TweenState& state);
    bool KeyAlive(const TweenState& state) const;

    App& app_;
    std::vector<std::shared_ptr<TweenState>> tweens_;
    std::vector<std::shared_ptr<TweenState>> started_;  // added during a pass
    bool advancing_ = false;
};

}  // namespace engine
