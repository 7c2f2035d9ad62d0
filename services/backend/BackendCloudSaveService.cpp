/*
 * Loads and saves the signed-in player's items by handing each request to a SessionCaller, which
 * supplies the cloud save store, the session's token and the time on a worker thread.
 */
#include "services/backend/BackendCloudSaveService.h"

namespace services::backend {

// The two exceptions have the same type, so their order matters: first not signed in, then
// unavailable.
BackendCloudSaveService::BackendCloudSaveService(engine::App& app, std::shared_ptr<ServicesBackend> backend,
                                                 std::shared_ptr<SessionState> session, Clock clock)
    : call_(app, std::move(backend), std::move(session), std::move(clock),
            [](ServicesBackend& backend) -> CloudSaveOperations& { return backend.cloudSaves(); },
            {CloudSaveException(CloudSaveErrorCode::Unauthorized, "Sign in before using cloud saves."),
             CloudSaveException(CloudSaveErrorCode::ServiceUnavailable,
                                "The cloud save service is unavailable."),
             "Cloud save"}) {}

engine::Task<std::map<std::string, std::string>> BackendCloudSaveService::LoadAll() {
    return call_(
        [](CloudSaveOperations& store, const std::string& token, double) { return store.LoadAll(token); });
}

engine::Task<void> BackendCloudSaveService::Save(const std::map<std::string, std::string>& items) {
    // Copies the whole map, because the work may run after the caller's map is gone.
    return call_([items](CloudSaveOperations& store, const std::string& token, double now) {
        store.Save(token, items, now);
    });
}

}  // namespace services::backend
