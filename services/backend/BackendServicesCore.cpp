/*
 * Starts the back end and lets callers share the attempt. The state goes from Uninitialized to
 * Initializing, and the finishing step makes it Initialized, or Uninitialized again so that a
 * later call can retry.
 */
#include "services/backend/BackendServicesCore.h"

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "services/backend/BackendCall.h"

namespace services::backend {

BackendServicesCore::BackendServicesCore(engine::App& app, std::shared_ptr<ServicesBackend> backend)
    : app_(app),
      backend_(std::move(backend)),
      state_(std::make_shared<ServicesState>(ServicesState::Uninitialized)) {}

engine::Task<void> BackendServicesCore::Initialize() {
    if (*state_ == ServicesState::Initialized) return engine::Task<void>::Completed();
    // Callers that arrive during start-up get the running task, so Open is not started a second
    // time.
    if (*state_ == ServicesState::Initializing) return pending_;
    *state_ = ServicesState::Initializing;
    engine::Log* log = &app_.log();
    // The lambdas share ownership of the back end and the state and do not capture this object.
    pending_ = RunThenFinish<void>(
        app_, [backend = backend_] { backend->Open(); },
        [state = state_, log](Outcome<void>& outcome) {
            try {
                outcome.Get();
            } catch (const std::exception& e) {
                *state = ServicesState::Uninitialized;
                log->Error(std::string("Online services could not start: ") + e.what());
                throw RequestFailedException(int(CommonErrorCode::ServiceUnavailable),
                                             "The online services are unavailable.");
            }
            *state = ServicesState::Initialized;
        });
    return pending_;
}

}  // namespace services::backend
