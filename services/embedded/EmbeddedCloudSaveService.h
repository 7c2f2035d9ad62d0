#pragma once

#include <memory>

#include "services/CloudSaveService.h"
#include "services/Exceptions.h"
#include "services/embedded/BackendCall.h"

namespace services::embedded {

class CloudSaveStore;
class EmbeddedBackend;

// The cloud save service on the embedded back end, for the signed-in session's player.
class EmbeddedCloudSaveService : public CloudSaveService {
public:
    EmbeddedCloudSaveService(engine::App& app, std::shared_ptr<EmbeddedBackend> backend,
                             std::shared_ptr<SessionState> session, Clock clock);

    engine::Task<std::map<std::string, std::string>> LoadAll() override;
    engine::Task<void> Save(const std::map<std::string, std::string>& items) override;

private:
    SessionCaller<CloudSaveStore, CloudSaveException> call_;
};

}  // namespace services::embedded
