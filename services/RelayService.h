#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Task.h"

namespace services {

// Where a transport connects for an allocation; one entry per connection type ("udp", "dtls").
struct RelayServerEndpoint {
    std::string connectionType;
    std::string host;
    uint16_t port = 0;
};

struct Allocation {
    std::string allocationId;  // GUID text, 36 characters
    std::vector<RelayServerEndpoint> serverEndpoints;
    std::vector<uint8_t> key;             // secret of this allocation; never log it
    std::vector<uint8_t> connectionData;  // identifies this allocation to the relay
    std::string region;
    // The endpoints are a relay's: each side binds with its allocation's key before any traffic.
    // Otherwise they are the host's own endpoint, which clients reach directly.
    bool relayed = false;
};

struct JoinAllocation : Allocation {
    std::vector<uint8_t> hostConnectionData;  // the host allocation's connection data
};

// The relay service. Main thread only; results resume there. Calls act as the signed-in player
// and fail with RelayServiceException. On the machine-local back end an allocation's endpoint is
// the host's own UDP endpoint, so clients connect to the host directly; behind a relay it is the
// relay's, and the allocation says so (`relayed`).
class RelayService {
public:
    virtual ~RelayService() = default;

    // An allocation for a host that accepts `maxConnections` clients (1 to 100).
    virtual engine::Task<Allocation> CreateAllocation(int maxConnections) = 0;
    // The join code of one of the caller's own allocations (the same code on every call).
    virtual engine::Task<std::string> GetJoinCode(const std::string& allocationId) = 0;
    // Joins the host allocation of a join code (JoinCodeNotFound when there is none).
    virtual engine::Task<JoinAllocation> JoinAllocationByCode(const std::string& joinCode) = 0;
};

// The allocation's endpoint for a connection type, or null.
inline const RelayServerEndpoint* FindEndpoint(const Allocation& allocation,
                                               const std::string& connectionType) {
    for (const auto& endpoint : allocation.serverEndpoints)
        if (endpoint.connectionType == connectionType) return &endpoint;
    return nullptr;
}

}  // namespace services
