#pragma once

#include <memory>

#include "services/CloudSaveService.h"
#include "services/Exceptions.h"
#include "services/backend/BackendCall.h"

namespace services::backend {

// The cloud save service on a services back end, for the signed-in session's player.
class BackendCloudSaveService : public CloudSaveService {
public:
    BackendCloudSaveService(engine::App& app, std::shared_ptr<ServicesBackend> backend,
                            std::shared_ptr<SessionState> session, Clock clock);

    engine::Task<std::map<std::string, std::string>> LoadAll() override;
    engine::Task<void> Save(const std::map<std::string, std::string>& items) override;

private:
    SessionCaller<CloudSaveOperations, CloudSaveException> call_;
};

}  // namespace services::backend
