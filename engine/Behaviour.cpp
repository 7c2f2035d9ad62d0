/*
 * Turns a behaviour's enabled switch into OnEnable and OnDisable calls, and runs its coroutines
 * and timed calls as scheduler jobs. Both kinds of job take one path: release the coroutine
 * handle, set its scheduler, register it with this component as owner, store the job id, then
 * resume it. The job kind keeps them apart, so StopAllCoroutines leaves invokes running and
 * CancelInvoke() leaves coroutines.
 */
#include "engine/Behaviour.h"

#include "engine/App.h"
#include "engine/BehaviourRegistry.h"
#include "engine/GameObject.h"

namespace engine {

namespace {

Coroutine InvokeAfter(std::function<void()> fn, float seconds) {
    co_await WaitForSeconds(seconds);
    fn();
}

// Each wait begins after fn returns; with delay 2 and rate 0.5, calls fall due at about 2, 2.5 and
// 3 seconds.
Coroutine InvokeEvery(std::function<void()> fn, float delay, float rate) {
    co_await WaitForSeconds(delay);
    for (;;) {
        fn();
        co_await WaitForSeconds(rate);
    }
}

}  // namespace

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Not registered yet (still being built): the registry sees the switch when it starts it.
    if (registryIndex_ != SIZE_MAX) app().behaviours().Refresh(*this);
    // Before Awake, on an inactive object or when destruction is pending, the switch is stored
    // without a callback.
    if (!awoken_ || !gameObject().activeInHierarchy() || IsDestroyPending()) return;
    if (value && !enableCalled_) {
        // Set before the callback, so SetEnabled(false) inside OnEnable still reaches OnDisable.
        enableCalled_ = true;
        OnEnable();
    } else if (!value && enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject().activeInHierarchy();
}

CoroutineHandle Behaviour::StartCoroutine(Coroutine routine) {
    Scheduler& scheduler = app().scheduler();
    // enabled_ is not checked, so a disabled component on an active object can still start
    // coroutines.
    if (!routine.Valid() || !gameObject().activeInHierarchy()) return {};
    auto h = routine.Release();
    h.promise().scheduler = &scheduler;
    JobId id = scheduler.Register(h, JobKind::Coroutine, handle());
    h.promise().job = id;
    scheduler.Resume(id);
    return {&scheduler, id};
}

void Behaviour::StopCoroutine(CoroutineHandle handle) {
    if (handle.id) app().scheduler().Stop(handle.id);
}

void Behaviour::StopAllCoroutines() {
    app().scheduler().StopOwnedBy(this, {JobKind::Coroutine});
}

InvokeId Behaviour::Invoke(std::function<void()> fn, float seconds) {
    return Invoke(std::string(), std::move(fn), seconds);
}

// Unlike StartCoroutine, this does not check that the object is active.
InvokeId Behaviour::Invoke(const std::string& name, std::function<void()> fn, float seconds) {
    Scheduler& scheduler = app().scheduler();
    auto h = InvokeAfter(std::move(fn), seconds).Release();
    h.promise().scheduler = &scheduler;
    JobId id = scheduler.Register(h, JobKind::Invoke, handle(), name);
    h.promise().job = id;
    scheduler.Resume(id);
    return id;
}

InvokeId Behaviour::InvokeRepeating(const std::string& name, std::function<void()> fn, float delay,
                                    float rate) {
    Scheduler& scheduler = app().scheduler();
    auto h = InvokeEvery(std::move(fn), delay, rate).Release();
    h.promise().scheduler = &scheduler;
    JobId id = scheduler.Register(h, JobKind::Invoke, handle(), name);
    h.promise().job = id;
    scheduler.Resume(id);
    return id;
}

void Behaviour::CancelInvoke() {
    app().scheduler().StopOwnedBy(this, {JobKind::Invoke});
}

void Behaviour::CancelInvoke(const std::string& name) {
    app().scheduler().StopOwnedByWithKey(this, JobKind::Invoke, name);
}

void Behaviour::CancelInvoke(InvokeId id) {
    app().scheduler().Stop(id);
}

bool Behaviour::IsInvoking(const std::string& name) const {
    return gameObject().app().scheduler().HasOwnedByWithKey(this, JobKind::Invoke, name);
}

}  // namespace engine
