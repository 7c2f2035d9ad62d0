#pragma once

#include <memory>
#include <string>

#include "services/Exceptions.h"
#include "services/RelayService.h"
#include "services/embedded/BackendCall.h"

namespace services::embedded {

class EmbeddedBackend;
class RelayStore;

// The relay service on the embedded back end. A host allocation names a free UDP port on
// `hostAddress` (this machine), which the host's transport then listens on.
class EmbeddedRelayService : public RelayService {
public:
    EmbeddedRelayService(engine::App& app, std::shared_ptr<EmbeddedBackend> backend,
                         std::shared_ptr<SessionState> session, Clock clock, std::string hostAddress);

    engine::Task<Allocation> CreateAllocation(int maxConnections) override;
    engine::Task<std::string> GetJoinCode(const std::string& allocationId) override;
    engine::Task<JoinAllocation> JoinAllocationByCode(const std::string& joinCode) override;

private:
    SessionCaller<RelayStore, RelayServiceException> call_;
    std::string hostAddress_;
};

}  // namespace services::embedded
