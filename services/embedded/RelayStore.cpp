/*
 * Keeps relay allocations as rows of one table, where a null host_allocation_id tells a host's row
 * from a client's. A host calls Create, then GetJoinCode with the id it received; a client passes
 * that code to Join, which records a second row at the host's endpoint and returns the host's
 * connection data with it. These three run Begin first inside their transaction. Authorize takes
 * no session: its caller is proved by the allocation's key, checked against the hash that
 * InsertAllocation stored.
 */
#include "services/embedded/RelayStore.h"

#include <sodium.h>

#include <cctype>

#include "services/Exceptions.h"
#include "services/embedded/AccountStore.h"
#include "services/embedded/Database.h"
#include "services/embedded/SecureRandom.h"

namespace services::embedded {

namespace {

using Reason = RelayExceptionReason;

[[noreturn]] void Throw(Reason reason, const std::string& message) {
    throw RelayServiceException(reason, message);
}

std::vector<RelayServerEndpoint> Endpoints(const std::string& address, uint16_t port) {
    // The host's socket serves both connection types; the transport picks the one it asks for.
    return {{"udp", address, port}, {"dtls", address, port}};
}

// Draws a fresh allocation on the given endpoint and records it. A client's allocation names the
// host allocation it joined (`hostAllocationId`); a host's names none.
void InsertAllocation(Database& db, Allocation& allocation, const std::string& owner,
                      const std::string* hostAllocationId, int maxConnections, const std::string& address,
                      uint16_t port, double now) {
    allocation.allocationId = SecureRandom::Guid();
    allocation.serverEndpoints = Endpoints(address, port);
    allocation.key = SecureRandom::Bytes(RelayStore::KeyBytes);
    allocation.connectionData = SecureRandom::Bytes(RelayStore::ConnectionDataBytes);
    allocation.region = "local";
    Statement insert = db.Prepare(
        "INSERT INTO allocations (id, owner_id, host_allocation_id, max_connections, address, port, "
        "key_hash, connection_data, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.Bind(1, allocation.allocationId).Bind(2, owner);
    // A host's parameter 3 stays unbound and is stored as NULL. GetJoinCode and Join select on
    // that NULL, and Authorize derives isHost from it, so an empty string here would turn a host
    // into a client.
    if (hostAllocationId) insert.Bind(3, *hostAllocationId);
    insert.Bind(4, maxConnections)
        .Bind(5, address)
        .Bind(6, int(port))
        .BindBlob(7, HashSecret(allocation.key))  // the key itself goes to its owner only
        .BindBlob(8, allocation.connectionData)
        .Bind(9, now)
        .Run();
}

}  // namespace

// Resolves the session token to its player and clears out expired allocations. It runs in the
// caller's transaction and before the caller's own queries, so GetJoinCode and Join cannot find a
// row that has outlived AllocationLifetime.
std::string RelayStore::Begin(Database& db, const std::string& token, double now) {
    std::string player = AccountStore::PlayerForSession(db, token);
    if (player.empty()) Throw(Reason::Unauthorized, "Sign in before using the relay.");
    // With `now` at 100000 the cutoff is 100000 - 86400 = 13600: a row created at 13599 goes, one
    // created at exactly 13600 stays.
    db.Prepare("DELETE FROM allocations WHERE created < ?1").Bind(1, now - AllocationLifetime).Run();
    return player;
}

Allocation RelayStore::Create(const std::string& token, int maxConnections, const std::string& address,
                              uint16_t port, double now) {
    // Tested ahead of the transaction, so a bad count fails without touching the database.
    if (maxConnections < 1 || maxConnections > MaxConnectionsLimit)
        Throw(Reason::InvalidArgument, "An allocation has 1 to 100 connections.");
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        Allocation allocation;
        allocation.relayed = relay_.has_value();
        // With a relay configured, the caller's `address` and `port` are ignored and the relay's
        // are stored, which is also what later joiners will read.
        InsertAllocation(db, allocation, player, nullptr, maxConnections, relay_ ? relay_->address : address,
                         relay_ ? relay_->port : port, now);
        return allocation;
    });
}

// Gives a host allocation its join code on the first call and returns the same code on later ones,
// so a code already passed on stays valid. The id of a client's allocation counts as not found,
// because the query accepts host rows only.
std::string RelayStore::GetJoinCode(const std::string& token, const std::string& allocationId, double now) {
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        Statement s = db.Prepare(
            "SELECT owner_id, join_code FROM allocations WHERE id = ?1 AND host_allocation_id IS NULL");
        s.Bind(1, allocationId);
        if (!s.Step()) Throw(Reason::AllocationNotFound, "The allocation does not exist.");
        if (s.Text(0) != player) Throw(Reason::Forbidden, "The allocation belongs to another player.");
        if (!s.IsNull(1)) return s.Text(1);
        for (int attempt = 0;; ++attempt) {
            std::string code = SecureRandom::Code(JoinCodeLength);
            Statement taken = db.Prepare("SELECT 1 FROM allocations WHERE join_code = ?1");
            taken.Bind(1, code);
            if (!taken.Step()) {
                db.Prepare("UPDATE allocations SET join_code = ?2 WHERE id = ?1")
                    .Bind(1, allocationId)
                    .Bind(2, code)
                    .Run();
                return code;
            }
            // `attempt` starts at 0, so the error comes after the 22nd taken code. Six characters
            // from 32 symbols make 32^6 = 1,073,741,824 codes, so even a second draw is rare.
            if (attempt > 20) Throw(Reason::UnknownError, "Could not draw a free join code.");
        }
    });
}

JoinAllocation RelayStore::Join(const std::string& token, const std::string& joinCode, double now) {
    std::string code;
    // Codes are drawn in upper case, so "ab3k9z" has to become "AB3K9Z" to match. The cast matters
    // because toupper is undefined for negative char values.
    for (char c : joinCode) code.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        Statement s = db.Prepare(
            "SELECT id, address, port, connection_data FROM allocations WHERE join_code = ?1 "
            "AND host_allocation_id IS NULL");
        s.Bind(1, code);
        // The length test comes first, so input of the wrong length never runs the query.
        if (code.size() != JoinCodeLength || !s.Step())
            Throw(Reason::JoinCodeNotFound, "No allocation has this join code.");
        std::string hostId = s.Text(0);
        std::string address = s.Text(1);
        auto port = uint16_t(s.Int(2));

        JoinAllocation allocation;
        allocation.hostConnectionData = s.Blob(3);
        allocation.relayed = relay_.has_value();
        // The endpoint comes from the host's row, not from `relay_`, so the client is sent where
        // its host was recorded. A client allocation stands for a single connection, hence the 1.
        InsertAllocation(db, allocation, player, &hostId, 1, address, port, now);
        return allocation;
    });
}

std::optional<RelayAuthorization> RelayStore::Authorize(const std::string& allocationId,
                                                        std::span<const uint8_t> key) {
    // The digest has 32 bytes, exactly what crypto_verify_32 reads from each side. The size test
    // below must therefore stay ahead of that call, or a shorter stored blob would be read past
    // its end.
    auto presented = HashSecret(key);
    struct Row {
        std::vector<uint8_t> keyHash;
        RelayAuthorization authorization;
    };
    std::optional<Row> row = db_.Transaction([&](Database& db) -> std::optional<Row> {
        Statement s =
            db.Prepare("SELECT key_hash, host_allocation_id, max_connections FROM allocations WHERE id = ?1");
        s.Bind(1, allocationId);
        if (!s.Step()) return std::nullopt;
        Row found{s.Blob(0), {}};
        found.authorization.isHost = s.IsNull(1);
        if (!found.authorization.isHost) found.authorization.hostAllocationId = s.Text(1);
        found.authorization.maxConnections = int(s.Int(2));
        return found;
    });
    // Constant time, so that timing tells nothing about how much of a guess was right.
    if (!row || row->keyHash.size() != presented.size() ||
        crypto_verify_32(row->keyHash.data(), presented.data()) != 0)
        return std::nullopt;
    return row->authorization;
}

}  // namespace services::embedded
