#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/embedded/RelayStore.h"

namespace engine {
class Log;
}

namespace server {

// A UDP relay between session hosts and their clients. Each side first sends a bind (the relay
// protocol of net/RelayProtocol.h) with its allocation's id and key from the socket its session
// traffic uses; the relay checks it through the authorizer and acks it. A bound host is known by
// its address. A bound client gets a forwarding socket of its own: what the client sends to the
// relay's socket goes out of that socket to the host, and what the host sends to that socket goes
// back to the client from the relay's socket, byte for byte. So the host sees each client at the
// relay's address on the client's own port. Datagrams from unbound addresses, and binds with an
// unknown allocation or a wrong key, get nothing: no ack, nothing forwarded.
//
// A client binds only once its host is bound, and a host takes at most its allocation's
// maxConnections clients. A binding that has received nothing from its address for the idle
// timeout expires and frees its socket; a host's expiry drops its clients. Bind checks are limited
// per source address, since each may query a database. Keys are never logged.
//
// Single-threaded: Poll and Run on one thread; the authorizer and clock are called on it.
class RelayServer {
public:
    // What the holder of `key` may do as allocation `allocationId`, or nothing. May throw (a
    // database that cannot answer): the bind then gets no ack.
    using Authorizer = std::function<std::optional<services::embedded::RelayAuthorization>(
        const std::string& allocationId, std::span<const uint8_t> key)>;
    // Seconds, monotonic.
    using Clock = std::function<double()>;

    static constexpr double kDefaultIdleTimeout = 60.0;

    // `log` (may be null) receives diagnostics and must outlive the relay.
    RelayServer(Authorizer authorizer, Clock clock, engine::Log* log,
                double idleTimeout = kDefaultIdleTimeout);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Opens the relay's socket on a numeric IPv4 `address` and `port` (0: any free port).
    // False, with the reason logged, when the address is malformed or the socket cannot bind.
    [[nodiscard]] bool Listen(const std::string& address, uint16_t port);
    // The port the relay's socket is bound to; 0 before Listen.
    uint16_t BoundPort() const { return boundPort_; }

    // One round of work: waits up to `timeoutMs` milliseconds for datagrams, handles what arrived
    // and expires idle bindings.
    void Poll(int timeoutMs);
    // Polls until `stop` is set.
    void Run(const std::atomic<bool>& stop);

    // Bound hosts and clients.
    size_t HostCount() const;
    size_t ClientCount() const;

private:
    struct Binding;
    struct BindBudget {
        double tokens = 0;
        double updated = 0;
    };

    void ReadMainSocket(double now);
    void ReadForwardSocket(Binding& client, double now);
    void HandleBind(std::span<const uint8_t> datagram, const sockaddr_in& from, double now);
    bool TakeBindBudget(uint64_t address, double now);
    Binding* BindHost(const std::string& allocationId, int maxConnections, const sockaddr_in& from,
                      double now);
    Binding* BindClient(const std::string& allocationId, const std::string& hostAllocationId,
                        const sockaddr_in& from, double now);
    Binding* Find(const std::string& allocationId);
    // Releases the binding that holds `address`, unless it is `keep`.
    void FreeAddress(uint64_t address, const Binding* keep);
    void SetAddress(Binding& binding, const sockaddr_in& from);
    void Release(Binding& binding);
    void ExpireIdle(double now);
    void RebuildPollSet();
    void Warn(const std::string& text);

    Authorizer authorizer_;
    Clock clock_;
    engine::Log* log_;
    double idleTimeout_;
    std::string listenAddress_;
    int socket_ = -1;
    uint16_t boundPort_ = 0;
    std::unordered_map<std::string, std::unique_ptr<Binding>> byAllocation_;
    std::unordered_map<uint64_t, Binding*> byAddress_;  // source address of datagrams to socket_
    std::unordered_map<uint64_t, BindBudget> bindBudgets_;
    // poll(2)'s set: the relay's socket first, then one forwarding socket per client (owners_[i]
    // for pollSet_[i]; null once released within a round). Rebuilt when the bindings change.
    std::vector<pollfd> pollSet_;
    std::vector<Binding*> owners_;
    bool pollSetStale_ = true;
    double nextExpiry_ = 0;
    int uncheckedBinds_ = 0;  // since the last log line about them
    double nextUncheckedLog_ = 0;
    std::vector<uint8_t> buffer_;  // one datagram, reused
};

}  // namespace server
