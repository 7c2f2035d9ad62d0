#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/App.h"
#include "engine/Task.h"
#include "engine/log/Log.h"
#include "services/AuthenticationService.h"
#include "services/backend/ServicesBackend.h"

namespace services::backend {

// Seconds on the services clock (the wall clock unless a test injects one). Called from worker
// threads, so it must be thread-safe.
using Clock = std::function<double()>;

// The signed-in session of one client, shared by its services. Main thread only.
struct SessionState {
    bool signedIn = false;
    bool signingIn = false;
    std::string playerId;
    std::string token;  // bearer secret: never log it
    std::vector<LinkedIdentity> identities;
};

// The result of work done on a worker thread: a value or the exception it threw.
template <class R>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    std::exception_ptr error;
    decltype(auto) Get() {
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) return (*value);
    }
};

// Runs `work` on one of the App's worker threads, then `finish(Outcome&)` on the App's main thread;
// what `finish` returns (or throws) completes the task. Both must be copyable. If the App goes
// away first, nothing more runs.
template <class T, class Work, class Finish>
engine::Task<T> RunThenFinish(engine::App& app, Work work, Finish finish) {
    using R = std::invoke_result_t<Work&>;
    engine::TaskSource<T> source(app);
    app.workers().Submit([source, queue = app.mainThreadQueue(), work, finish]() mutable {
        auto outcome = std::make_shared<Outcome<R>>();
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                outcome->value.emplace(true);
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        queue->Post([source, outcome, finish]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    finish(*outcome);
                    source.SetResult();
                } else {
                    source.SetResult(finish(*outcome));
                }
            } catch (...) {
                source.SetException(std::current_exception());
            }
        });
    });
    return source.GetTask();
}

// Runs `work` on a worker thread; a BackendUnavailable it throws is handed to `mapError`, which throws
// the service's own exception instead.
template <class Work, class MapError>
auto RunOnBackend(engine::App& app, Work work, MapError mapError) {
    return engine::RunOnWorker(app,
                               [work = std::move(work), mapError]() mutable -> std::invoke_result_t<Work&> {
                                   try {
                                       return work();
                                   } catch (const BackendUnavailable& e) {
                                       mapError(e);
                                       throw;
                                   }
                               });
}

// What a session-bound service's calls fail with when no player is signed in and when the
// database fails, and the service's name for the log line of the latter ("Lobby").
template <class Exception>
struct SessionCallErrors {
    Exception notSignedIn;
    Exception unavailable;
    std::string serviceName;
};

// The one call path of the services that act for the signed-in session (lobby, relay, cloud
// save): `work(Store&, token, now)` runs on a worker thread against the back end's store, with the
// session's token and the services clock read there. Before sign-in the task fails at once; a
// BackendUnavailable is logged as a warning and reaches the caller as `errors.unavailable`.
// Main thread only; the session is read when the call is made.
template <class Store, class Exception>
class SessionCaller {
public:
    // Picks the service's store from the back end (called on the worker thread).
    using StoreOf = Store& (*)(ServicesBackend&);

    SessionCaller(engine::App& app, std::shared_ptr<ServicesBackend> backend,
                  std::shared_ptr<SessionState> session, Clock clock, StoreOf storeOf,
                  SessionCallErrors<Exception> errors)
        : app_(app),
          backend_(std::move(backend)),
          session_(std::move(session)),
          clock_(std::move(clock)),
          storeOf_(storeOf),
          errors_(std::move(errors)) {}

    template <class Work>
    auto operator()(Work work) const {
        using R = std::invoke_result_t<Work&, Store&, const std::string&, double>;
        if (!session_->signedIn)
            return engine::Task<R>::FromException(std::make_exception_ptr(errors_.notSignedIn));
        engine::Log* log = &app_.log();
        return RunOnBackend(
            app_,
            [backend = backend_, clock = clock_, storeOf = storeOf_, token = session_->token,
             work]() mutable { return work(storeOf(*backend), token, clock()); },
            [log, errors = errors_](const BackendUnavailable& e) {
                log->Warning(errors.serviceName + " service unavailable: " + e.what());
                throw errors.unavailable;
            });
    }

private:
    engine::App& app_;
    std::shared_ptr<ServicesBackend> backend_;
    std::shared_ptr<SessionState> session_;
    Clock clock_;
    StoreOf storeOf_;
    SessionCallErrors<Exception> errors_;
};

}  // namespace services::backend
