#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/MainThreadQueue.h"
#include "engine/Object.h"
#include "engine/Scheduler.h"

namespace engine {

class App;

// Thrown into code awaiting a task whose frame was destroyed with its owner.
class TaskCancelledException : public std::runtime_error {
public:
    TaskCancelledException() : std::runtime_error("task cancelled: its owner was destroyed") {}
};

// Shared state of one task. Main thread only, except that TaskSource posts completions to the
// App's main-thread queue from any thread.
struct TaskStateBase {
    TaskStateBase();
    virtual ~TaskStateBase();

    bool done = false;
    bool cancelled = false;
    bool observed = false;  // someone looked at the outcome (so an error was not lost)
    std::exception_ptr error;
    std::vector<std::pair<Scheduler*, JobId>> continuations;
    std::weak_ptr<App*> app;  // for reporting an error nobody looked at

    // Marks the task done and resumes every job awaiting it, in the order they began waiting.
    void Complete();
    void Cancel();
    void Fail(std::exception_ptr e) {
        error = std::move(e);
        Complete();
    }
};

template <class T>
struct TaskState : TaskStateBase {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
};

template <class T>
class Task;

namespace detail {

template <class T>
struct TaskPromiseBase : JobPromise {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::shared_ptr<ObjectHandle> ownerHandle;
    bool hasOwner = false;

    TaskPromiseBase() = default;
    // A member function coroutine of an engine object is bound to that object: when the object is
    // destroyed the frame is destroyed too, and awaiters get TaskCancelledException.
    template <class First, class... Rest>
    explicit TaskPromiseBase(First& first, Rest&...) {
        if constexpr (std::is_base_of_v<Object, std::remove_cvref_t<First>>) {
            ownerHandle = static_cast<const Object&>(first).handle();
            hasOwner = true;
        }
    }

    std::suspend_never initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept;
    void unhandled_exception() { state->error = std::current_exception(); }
    void Start(std::coroutine_handle<> h);
};

}  // namespace detail

// The awaitable result of asynchronous work: an eager coroutine (its body runs at once, up to its
// first wait) or a pending result completed through a TaskSource. Results and continuations are
// delivered on the App's main thread. Awaiting a task that failed rethrows its exception.
template <class T = void>
class Task {
public:
    struct promise_type;

    Task() = default;
    explicit Task(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {}

    template <class U>
    requires(!std::is_void_v<T> && std::is_convertible_v<U, T>) static Task FromResult(U&& value) {
        auto s = std::make_shared<TaskState<T>>();
        s->value.emplace(std::forward<U>(value));
        s->done = true;
        return Task(s);
    }
    static Task Completed() requires std::is_void_v<T> {
        auto s = std::make_shared<TaskState<T>>();
        s->value.emplace();
        s->done = true;
        return Task(s);
    }
    static Task FromException(std::exception_ptr e) {
        auto s = std::make_shared<TaskState<T>>();
        s->error = std::move(e);
        s->done = true;
        return Task(s);
    }

    bool Valid() const { return bool(state_); }
    bool IsDone() const { return state_ && state_->done; }
    bool IsFaulted() const { return IsDone() && (state_->error || state_->cancelled); }
    bool IsCancelled() const { return IsDone() && state_->cancelled; }
    // The outcome of a finished task: its value, or its exception rethrown.
    decltype(auto) Result() const {
        state_->observed = true;
        if (state_->cancelled) throw TaskCancelledException();
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>) return (*state_->value);
    }
    std::exception_ptr Exception() const {
        state_->observed = true;
        return state_->error;
    }
    const std::shared_ptr<TaskState<T>>& state() const { return state_; }

    bool await_ready() const noexcept { return !state_ || state_->done; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> awaiting) const {
        JobPromise& p = awaiting.promise();
        state_->continuations.emplace_back(p.scheduler, p.job);
    }
    auto await_resume() const {
        if constexpr (std::is_void_v<T>) {
            Result();
        } else {
            return T(Result());
        }
    }

private:
    std::shared_ptr<TaskState<T>> state_;
};

template <class T>
struct Task<T>::promise_type : detail::TaskPromiseBase<T> {
    using detail::TaskPromiseBase<T>::TaskPromiseBase;
    Task get_return_object() {
        this->Start(std::coroutine_handle<promise_type>::from_promise(*this));
        return Task(this->state);
    }
    template <class U>
    void return_value(U&& v) {
        this->state->value.emplace(std::forward<U>(v));
    }
};

template <>
struct Task<void>::promise_type : detail::TaskPromiseBase<void> {
    using detail::TaskPromiseBase<void>::TaskPromiseBase;
    Task get_return_object() {
        this->Start(std::coroutine_handle<promise_type>::from_promise(*this));
        return Task(this->state);
    }
    void return_void() { this->state->value.emplace(); }
};

// A pending task completed from any thread; the completion runs on the App's main thread.
template <class T = void>
class TaskSource {
public:
    explicit TaskSource(App& app);
    TaskSource() : TaskSource(CurrentApp()) {}

    Task<T> GetTask() const { return Task<T>(state_); }

    template <class U = T>
    requires(!std::is_void_v<U>) void SetResult(U value) const {
        Post([s = state_, v = std::move(value)]() mutable {
            s->value.emplace(std::move(v));
            s->Complete();
        });
    }
    void SetResult() const requires std::is_void_v<T> {
        Post([s = state_] {
            s->value.emplace();
            s->Complete();
        });
    }
    void SetException(std::exception_ptr e) const {
        Post([s = state_, e] { s->Fail(e); });
    }

private:
    static App& CurrentApp();
    void Post(std::function<void()> fn) const { queue_->Post(std::move(fn)); }

    std::shared_ptr<TaskState<T>> state_ = std::make_shared<TaskState<T>>();
    std::shared_ptr<MainThreadQueue> queue_;
};

// Runs `fn` on one of the App's worker threads; its result (or exception) completes the task on the
// main thread.
template <class F>
auto RunOnWorker(App& app, F fn) -> Task<std::invoke_result_t<F>>;

}  // namespace engine

#include "engine/TaskImpl.h"
