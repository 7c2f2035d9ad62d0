/*
 * Settles tasks: completion marks the state done once and resumes the awaiting jobs, cancellation
 * takes the same path, and destroying a state logs an error nobody looked at.
 */
#include "engine/Task.h"

#include "engine/App.h"
#include "engine/log/Log.h"

namespace engine {

TaskStateBase::TaskStateBase() = default;

TaskStateBase::~TaskStateBase() {
    if (!error || observed || cancelled) return;
    // Nobody awaited or inspected this failure: report it rather than lose it.
    auto token = app.lock();
    if (!token) return;
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    (*token)->log().Error("Unobserved task exception: " + what);
}

void TaskStateBase::Complete() {
    if (done) return;
    done = true;
    // Moved to a local, so the loop no longer touches this state, which a resumed job may release.
    auto waiting = std::move(continuations);
    continuations.clear();
    if (!waiting.empty()) observed = true;
    for (auto& [scheduler, job] : waiting) scheduler->Resume(job);
}

void TaskStateBase::Cancel() {
    if (done) return;
    cancelled = true;
    Complete();
}

}  // namespace engine
