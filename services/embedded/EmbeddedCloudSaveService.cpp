/*
 * Turns cloud save requests into tasks that run CloudSaveStore calls through call_. The
 * constructor gives call_ the way to pick the store, the two exceptions and the label. Each method
 * then supplies just the store operation, whose session token and time come from call_ rather than
 * from the method's caller.
 */
#include "services/embedded/EmbeddedCloudSaveService.h"

#include "services/embedded/CloudSaveStore.h"
#include "services/embedded/EmbeddedBackend.h"

namespace services::embedded {

EmbeddedCloudSaveService::EmbeddedCloudSaveService(engine::App& app, std::shared_ptr<EmbeddedBackend> backend,
                                                   std::shared_ptr<SessionState> session, Clock clock)
    : call_(app, std::move(backend), std::move(session), std::move(clock),
            [](EmbeddedBackend& backend) -> CloudSaveStore& { return backend.cloudSaves(); },
            {CloudSaveException(CloudSaveErrorCode::Unauthorized, "Sign in before using cloud saves."),
             CloudSaveException(CloudSaveErrorCode::ServiceUnavailable,
                                "The cloud save service is unavailable."),
             "Cloud save"}) {}

engine::Task<std::map<std::string, std::string>> EmbeddedCloudSaveService::LoadAll() {
    return call_(
        [](CloudSaveStore& store, const std::string& token, double) { return store.LoadAll(token); });
}

engine::Task<void> EmbeddedCloudSaveService::Save(const std::map<std::string, std::string>& items) {
    // The lambda holds its own copy of the map, so the caller's need not outlive this call.
    return call_([items](CloudSaveStore& store, const std::string& token, double now) {
        store.Save(token, items, now);
    });
}

}  // namespace services::embedded
