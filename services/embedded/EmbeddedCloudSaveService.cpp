#include "services/embedded/EmbeddedCloudSaveService.h"

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "services/embedded/CloudSaveStore.h"
#include "services/embedded/EmbeddedBackend.h"

namespace services::embedded {

EmbeddedCloudSaveService::EmbeddedCloudSaveService(engine::App& app, std::shared_ptr<EmbeddedBackend> backend,
                                                   std::shared_ptr<SessionState> session, Clock clock)
    : app_(app), backend_(std::move(backend)), session_(std::move(session)), clock_(std::move(clock)) {}

template <class Work>
auto EmbeddedCloudSaveService::Call(Work work) {
    using R = std::invoke_result_t<Work&, CloudSaveStore&, const std::string&, double>;
    if (!session_->signedIn)
        return engine::Task<R>::FromException(std::make_exception_ptr(
            CloudSaveException(CloudSaveErrorCode::Unauthorized, "Sign in before using cloud saves.")));
    engine::Log* log = &app_.log();
    return RunOnBackend(
        app_,
        [backend = backend_, clock = clock_, token = session_->token, work]() mutable {
            return work(backend->cloudSaves(), token, clock());
        },
        [log](const DatabaseError& e) {
            log->Warning(std::string("Cloud save service unavailable: ") + e.what());
            throw CloudSaveException(CloudSaveErrorCode::ServiceUnavailable,
                                     "The cloud save service is unavailable.");
        });
}

engine::Task<std::map<std::string, std::string>> EmbeddedCloudSaveService::LoadAll() {
    return Call([](CloudSaveStore& store, const std::string& token, double) { return store.LoadAll(token); });
}

engine::Task<void> EmbeddedCloudSaveService::Save(const std::map<std::string, std::string>& items) {
    return Call([items](CloudSaveStore& store, const std::string& token, double now) {
        store.Save(token, items, now);
    });
}

}  // namespace services::embedded
