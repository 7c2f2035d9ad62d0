#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

#include "engine/Scheduler.h"

namespace engine {

// The return type of coroutine functions run by Behaviour::StartCoroutine. Lazy: nothing runs until
// it is started (or awaited from another coroutine, which runs it as a child with the same owner).
class Coroutine {
public:
    struct promise_type : JobPromise {
        Coroutine get_return_object() {
            return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept;
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    explicit Coroutine(Handle h) : handle_(h) {}
    Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Coroutine() {
        if (handle_) handle_.destroy();
    }

    bool Valid() const { return bool(handle_); }
    // Hands the frame to the scheduler (the Coroutine object no longer owns it).
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a Coroutine from another engine coroutine runs it as a child job with the awaiting
    // job's owner, and resumes the awaiting job when the child ends.
    bool await_ready() const noexcept { return !handle_; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> awaiting);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Final step of every engine coroutine frame: tell the scheduler, which destroys the frame.
struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const noexcept {
        JobPromise& p = h.promise();
        if (!p.scheduler) {
            h.destroy();
            return;
        }
        if (!p.scheduler->Finishing(p.job)) h.destroy();
    }
    void await_resume() const noexcept {}
};

inline auto Coroutine::promise_type::final_suspend() noexcept {
    return FinalAwaiter{};
}

// Identifies a running coroutine for StopCoroutine; awaiting it waits until that coroutine ends.
struct CoroutineHandle {
    Scheduler* scheduler = nullptr;
    JobId id = 0;
    explicit operator bool() const { return id != 0; }

    bool await_ready() const noexcept { return !scheduler || !scheduler->IsAlive(id); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> awaiting) const {
        scheduler->LinkChild(awaiting.promise().job, id);
    }
    void await_resume() const noexcept {}
};

// ---- Waits (co_await them inside engine coroutines and tasks) ----

namespace detail {
struct FrameWait {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        JobPromise& p = h.promise();
        p.scheduler->WaitFrames(p.job, kind, seconds, std::move(predicate));
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame's coroutine phase.
inline detail::FrameWait NextFrame() {
    return {WaitKind::NextFrame};
}
// Resumes at the first frame whose scaled time is at least `seconds` after now.
inline detail::FrameWait WaitForSeconds(float seconds) {
    return {WaitKind::Seconds, seconds};
}
// As WaitForSeconds, in unscaled time.
inline detail::FrameWait WaitForSecondsRealtime(float seconds) {
    return {WaitKind::SecondsRealtime, seconds};
}
// Checked once per frame from the next frame on; resumes when the predicate is true.
inline detail::FrameWait WaitUntil(std::function<bool()> predicate) {
    return {WaitKind::Predicate, 0, std::move(predicate)};
}
inline detail::FrameWait WaitWhile(std::function<bool()> predicate) {
    return {WaitKind::Predicate, 0, [p = std::move(predicate)] { return !p(); }};
}
// Resumes at the end of the current frame (after LateUpdate).
inline detail::FrameWait WaitForEndOfFrame() {
    return {WaitKind::EndOfFrame};
}
// Resumes after the next fixed step (physics included).
inline detail::FrameWait WaitForFixedUpdate() {
    return {WaitKind::FixedUpdate};
}

template <class P>
bool Coroutine::await_suspend(std::coroutine_handle<P> awaiting) {
    JobPromise& parent = awaiting.promise();
    Scheduler& scheduler = *parent.scheduler;
    Handle child = Release();
    child.promise().scheduler = &scheduler;
    JobId childId = scheduler.RegisterChild(child, parent.job);
    child.promise().job = childId;
    scheduler.Resume(childId);
    if (!scheduler.IsAlive(childId)) return false;  // the child ended synchronously: carry on
    scheduler.LinkChild(parent.job, childId);
    return true;
}

}  // namespace engine
