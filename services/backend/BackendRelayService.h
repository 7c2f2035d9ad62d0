#pragma once

#include <memory>
#include <string>

#include "services/Exceptions.h"
#include "services/RelayService.h"
#include "services/backend/BackendCall.h"

namespace services::backend {

// The relay service on a services back end. A host allocation offers a free UDP port on
// `hostAddress` (this machine), which the host's transport then listens on, unless the back end
// answers a relay's endpoint instead.
class BackendRelayService : public RelayService {
public:
    BackendRelayService(engine::App& app, std::shared_ptr<ServicesBackend> backend,
                        std::shared_ptr<SessionState> session, Clock clock, std::string hostAddress);

    engine::Task<Allocation> CreateAllocation(int maxConnections) override;
    engine::Task<std::string> GetJoinCode(const std::string& allocationId) override;
    engine::Task<JoinAllocation> JoinAllocationByCode(const std::string& joinCode) override;

private:
    SessionCaller<RelayOperations, RelayServiceException> call_;
    std::string hostAddress_;
};

}  // namespace services::backend
