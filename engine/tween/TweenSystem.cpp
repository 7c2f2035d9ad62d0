/*
 * Owns the running tweens and advances them once per LateFrame. Start files a new state in
 * tweens_, or in started_ while a pass is running, and the pass merges the two lists at its end. A
 * tween ends by reaching its duration, by a kill or by losing its key or target; it is marked
 * finished at once and erased after a pass.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>

#include "engine/App.h"

namespace engine {

TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Of(App& app) {
    return app.System<TweenSystem>(kOrder);
}

TweenHandle TweenSystem::Start(std::unique_ptr<TweenDriver> driver, const Object* key, float seconds) {
    auto state = std::make_shared<TweenState>();
    state->driver = std::move(driver);
    state->key = key;
    if (key) state->keyHandle = key->handle();
    // A zero duration ends the tween at its first advance after the delay, before Advance would
    // divide by it.
    state->duration = seconds > 0 ? seconds : 0;
    state->system = this;
    (advancing_ ? started_ : tweens_).push_back(state);
    return TweenHandle(state);
}

// A tween without a key counts as alive.
bool TweenSystem::KeyAlive(const TweenState& state) const {
    return !state.keyHandle || state.keyHandle->target;
}

size_t TweenSystem::ActiveCount() const {
    size_t n = 0;
    for (const auto* list : {&tweens_, &started_})
        for (const auto& s : *list)
            if (!s->finished) ++n;
    return n;
}

int TweenSystem::KillKey(const Object* key, bool complete) {
    if (!key) return 0;
    int stopped = 0;
    // Completion callbacks may start tweens (appended, not visited) or kill others (skipped).
    for (auto* list : {&tweens_, &started_})
        for (size_t i = 0; i < list->size(); ++i) {
            // Holds a copy, because a callback may start a tween and make the vector reallocate.
            std::shared_ptr<TweenState> s = (*list)[i];
            // The liveness test matters because a new object may occupy a destroyed key's address.
            if (s->finished || s->key != key || !KeyAlive(*s)) continue;
            Kill(*s, complete);
            ++stopped;
        }
    return stopped;
}

void TweenSystem::Kill(TweenState& state, bool complete) {
    if (state.finished) return;
    // Set before any callback runs, so a nested Kill on the same tween returns at once.
    state.finished = true;
    if (!complete || !KeyAlive(state) || !state.driver->Alive()) return;
    // A tween killed during its delay still needs Begin, since rotation works out its end angles
    // there.
    if (!state.started) {
        state.started = true;
        state.driver->Begin();
    }
    state.driver->ApplyEnd();
    Finish(state);
}

void TweenSystem::Finish(TweenState& state) {
    if (!state.onComplete) return;
    if (state.hasCompleteOwner && !(state.completeOwner && state.completeOwner->target)) return;
    // The callback may replace itself (OnComplete on its own handle) or start tweens: move it out.
    std::function<void()> callback = std::move(state.onComplete);
    state.onComplete = nullptr;
    callback();
}

void TweenSystem::Advance(TweenState& state, float dt) {
    if (!state.started) {
        // With a delay of 0.5, 0.4 already waited and dt = 0.2, the tween starts with 0.1 elapsed.
        state.delayElapsed += dt;
        if (state.delayElapsed < state.delay) return;
        // The part of the frame after the delay counts toward the tween.
        dt = state.delayElapsed - state.delay;
        state.started = true;
        state.driver->Begin();
    }
    state.elapsed += dt;
    if (state.elapsed >= state.duration) {
        state.driver->ApplyEnd();
        state.finished = true;
        Finish(state);
        return;
    }
    state.driver->Apply(EvaluateEase(state.ease, state.elapsed / state.duration));
}

void TweenSystem::LateFrame() {
    if (tweens_.empty()) return;
    const Time& time = app_.time();
    // Sends tweens started by callbacks to started_, which keeps the reference and index below
    // valid.
    advancing_ = true;
    // Index loop: tweens_ does not change during the pass (new tweens go to started_).
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenState& state = *tweens_[i];
        if (state.finished) continue;
        if (!KeyAlive(state) || !state.driver->Alive()) {
            state.finished = true;  // the target is gone: end silently
            continue;
        }
        Advance(state, state.unscaled ? time.unscaledDeltaTime : time.deltaTime);
    }
    advancing_ = false;
    std::erase_if(tweens_, [](const std::shared_ptr<TweenState>& s) { return s->finished; });
    // Tweens killed in the pass that started them are dropped here; the others first advance next
    // frame.
    for (auto& s : started_)
        if (!s->finished) tweens_.push_back(std::move(s));
    started_.clear();
}

}  // namespace engine
