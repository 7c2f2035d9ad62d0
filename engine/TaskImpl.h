/*
 * Ties coroutine tasks to the running App and its scheduler, and moves blocking calls to the App's
 * workers. RunOnWorker returns its task at once, while the queued job later completes that task
 * through its own copy of the source.
 */
#pragma once

// Template parts of engine/Task.h that need the App.
#include "engine/App.h"

namespace engine {

namespace detail {

template <class T>
FinalAwaiter TaskPromiseBase<T>::final_suspend() noexcept {
    return {};
}

template <class T>
void TaskPromiseBase<T>::Start(std::coroutine_handle<> h) {
    App& app = App::Current();
    scheduler = &app.scheduler();
    state->app = app.aliveToken();
    job = scheduler->Register(h, JobKind::Task, hasOwner ? ownerHandle : nullptr);
    scheduler->SetTaskState(job, state);
}

}  // namespace detail

template <class T>
TaskSource<T>::TaskSource(App& app) : queue_(app.mainThreadQueue()) {
    state_->app = app.aliveToken();
}

template <class T>
App& TaskSource<T>::CurrentApp() {
    return App::Current();
}

template <class F>
auto RunOnWorker(App& app, F fn) -> Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    TaskSource<R> source(app);
    // The job is stored as a std::function, so `fn` must be copyable even though it is moved in.
    // Whatever it throws on the worker is caught and handed to the task.
    app.workers().Submit([source, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
                source.SetResult();
            } else {
                source.SetResult(fn());
            }
        } catch (...) {
            source.SetException(std::current_exception());
        }
    });
    return source.GetTask();
}

}  // namespace engine
