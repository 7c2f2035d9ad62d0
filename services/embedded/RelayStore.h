#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "services/RelayService.h"
#include "services/backend/ServicesBackend.h"

namespace services::embedded {

class Database;

// Relay allocations of the embedded back end. An allocation records the UDP endpoint its host
// listens on; joining by join code hands that endpoint and the host's connection data to the
// client. Synchronous and thread-safe; each call is one transaction that authenticates its caller.
// Throws RelayServiceException, and DatabaseError when the database fails.
class RelayStore : public backend::RelayOperations {
public:
    static constexpr int MaxConnectionsLimit = 100;
    static constexpr size_t JoinCodeLength = 6;
    static constexpr size_t KeyBytes = 64;
    static constexpr size_t ConnectionDataBytes = 16;
    // Allocations older than this are dropped (no session lasts that long).
    static constexpr double AllocationLifetime = 24 * 3600;

    explicit RelayStore(Database& db) : db_(db) {}

    // A host allocation for `maxConnections` clients whose endpoint is `address`:`port`.
    Allocation Create(const std::string& token, int maxConnections, const std::string& address, uint16_t port,
                      double now) override;
    std::string GetJoinCode(const std::string& token, const std::string& allocationId, double now) override;
    JoinAllocation Join(const std::string& token, const std::string& joinCode, double now) override;

    // ---- relay side of the back end, not reachable from clients ----
    // Whether `key` is the key of allocation `allocationId`. The database keeps only a hash of
    // each key, so a reader of the file learns no key that would pass this check.
    bool CheckKey(const std::string& allocationId, std::span<const uint8_t> key);

private:
    std::string Begin(Database& db, const std::string& token, double now);

    Database& db_;
};

}  // namespace services::embedded
