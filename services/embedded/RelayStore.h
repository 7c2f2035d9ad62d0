#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "services/RelayService.h"
#include "services/backend/ServicesBackend.h"

namespace services::embedded {

class Database;

// A UDP relay's public endpoint: numeric IPv4 address and port.
struct RelayEndpoint {
    std::string address;
    uint16_t port = 0;
};

// What a relay may do for the holder of an allocation's key: a host allocation takes up to
// `maxConnections` clients; a client allocation names the host allocation it joined.
struct RelayAuthorization {
    bool isHost = false;
    std::string hostAllocationId;  // clients only
    int maxConnections = 0;
};

// Relay allocations. Without a relay an allocation records the UDP endpoint its host listens on;
// with one, every allocation names the relay's endpoint and is `relayed`. Joining by join code hands
// that endpoint and the host's connection data to the client. Synchronous and thread-safe; each
// client call is one transaction that authenticates its caller. Throws RelayServiceException, and
// DatabaseError when the database fails.
class RelayStore : public backend::RelayOperations {
public:
    static constexpr int MaxConnectionsLimit = 100;
    static constexpr size_t JoinCodeLength = 6;
    static constexpr size_t KeyBytes = 64;
    static constexpr size_t ConnectionDataBytes = 16;
    // Allocations older than this are dropped (no session lasts that long).
    static constexpr double AllocationLifetime = 24 * 3600;

    // `relay`: the relay every allocation goes through; none lets clients reach hosts directly.
    explicit RelayStore(Database& db, std::optional<RelayEndpoint> relay = std::nullopt)
        : db_(db), relay_(std::move(relay)) {}

    // A host allocation for `maxConnections` clients whose endpoint is `address`:`port`, or the
    // relay's endpoint when there is a relay.
    Allocation Create(const std::string& token, int maxConnections, const std::string& address, uint16_t port,
                      double now) override;
    std::string GetJoinCode(const std::string& token, const std::string& allocationId, double now) override;
    JoinAllocation Join(const std::string& token, const std::string& joinCode, double now) override;

    // ---- relay side of the back end, not reachable from clients ----
    // What the relay may do for allocation `allocationId` when `key` is its key; nothing for an
    // unknown allocation or a wrong key. The database keeps only a hash of each key, so a reader of
    // the file learns no key that would pass this check; the comparison takes constant time.
    std::optional<RelayAuthorization> Authorize(const std::string& allocationId,
                                                std::span<const uint8_t> key);
    // Whether `key` is the key of allocation `allocationId`.
    bool CheckKey(const std::string& allocationId, std::span<const uint8_t> key) {
        return Authorize(allocationId, key).has_value();
    }

private:
    std::string Begin(Database& db, const std::string& token, double now);

    Database& db_;
    std::optional<RelayEndpoint> relay_;
};

}  // namespace services::embedded
