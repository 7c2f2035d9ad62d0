/*
 * Forwards UDP datagrams between hosts and their clients through one main socket and one
 * forwarding socket per bound client. A datagram that starts with the protocol's magic is a bind,
 * which the authorizer checks; others from a bound client leave through its forwarding socket to
 * the host, and the host's answers to that socket return to the client from the main one.
 * byAllocation_ owns the bindings, while byAddress_, owners_ and the clients' host pointers only
 * refer to them, so Release has to clear those references. Listen must succeed before Poll does
 * anything, and no lock is taken, so calls must not overlap.
 */
#include "server/RelayServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "engine/Assert.h"
#include "engine/log/Log.h"
#include "net/RelayProtocol.h"

namespace server {

namespace protocol = net::relayprotocol;

namespace {

// Above the largest UDP payload IPv4 can carry (65507 bytes), so no datagram is cut short.
constexpr size_t kMaxDatagram = 65536;
// Datagrams read from one socket per round, so that one busy sender cannot starve the others.
constexpr int kReadsPerSocket = 64;
// Bind checks per source address: a burst, then this many per second.
constexpr double kBindBurst = 8;
constexpr double kBindsPerSecond = 4;
// Seconds between sweeps for idle bindings.
constexpr double kExpiryInterval = 1.0;
// Seconds between log lines about binds the authorizer could not check.
constexpr double kUncheckedLogInterval = 10.0;

// The address fills the bits above the low 16 and the port those 16, so two different endpoints
// never share a key. Both stay in network byte order: the key is for comparing only.
uint64_t AddressKey(const sockaddr_in& address) {
    return (uint64_t(address.sin_addr.s_addr) << 16) | address.sin_port;
}

int OpenSocket(const sockaddr_in& address) {
    // Non-blocking, because the read loops run until recvfrom answers -1; a blocking socket would
    // stall the whole relay there.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// One bound allocation. A client's `host` is its host's binding, which outlives it: a host's
// release releases its clients first.
struct RelayServer::Binding {
    std::string allocationId;
    bool isHost = false;
    sockaddr_in address{};
    // AddressKey of `address`, under which byAddress_ finds this binding; 0 until SetAddress first
    // runs.
    uint64_t addressKey = 0;
    double lastSeen = 0;
    // Host
    int maxConnections = 0;
    // How many bindings have this one as `host`: BindClient raises it and Release lowers it.
    int clients = 0;
    // Client
    Binding* host = nullptr;
    // Stays -1 for a host, which keeps it out of the poll set.
    int forwardSocket = -1;
};

// The one buffer serves every socket: each datagram is handled before the next read overwrites it.
RelayServer::RelayServer(Authorizer authorizer, Clock clock, engine::Log* log, double idleTimeout)
    : authorizer_(std::move(authorizer)),
      clock_(std::move(clock)),
      log_(log),
      idleTimeout_(idleTimeout),
      buffer_(kMaxDatagram) {
    ENGINE_ASSERT(authorizer_ && clock_, "RelayServer needs an authorizer and a clock");
    ENGINE_ASSERT(idleTimeout_ > 0, "RelayServer: the idle timeout is positive");
}

RelayServer::~RelayServer() {
    for (auto& [id, binding] : byAllocation_)
        if (binding->forwardSocket >= 0) ::close(binding->forwardSocket);
    if (socket_ >= 0) ::close(socket_);
}

void RelayServer::Warn(const std::string& text) {
    if (log_ != nullptr) log_->Warning(text);
}

bool RelayServer::Listen(const std::string& address, uint16_t port) {
    ENGINE_ASSERT(socket_ < 0, "RelayServer: Listen is called once");
    sockaddr_in bindAddress{};
    bindAddress.sin_family = AF_INET;
    bindAddress.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &bindAddress.sin_addr) != 1) {
        Warn("relay: malformed listen address \"" + address + "\" (numeric IPv4 expected)");
        return false;
    }
    socket_ = OpenSocket(bindAddress);
    if (socket_ < 0) {
        Warn("relay: cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno));
        return false;
    }
    // With port 0 the system picks the port, so the real one is read back from the socket.
    socklen_t length = sizeof bindAddress;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&bindAddress), &length);
    boundPort_ = ntohs(bindAddress.sin_port);
    // Kept because each client's forwarding socket is bound to the same local address.
    listenAddress_ = address;
    pollSetStale_ = true;
    return true;
}

size_t RelayServer::HostCount() const {
    return size_t(std::count_if(byAllocation_.begin(), byAllocation_.end(),
                                [](const auto& entry) { return entry.second->isHost; }));
}

size_t RelayServer::ClientCount() const {
    return byAllocation_.size() - HostCount();
}

void RelayServer::Run(const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_relaxed)) Poll(100);
}

// pollSet_ and owners_ run in parallel: index i of both means the same socket. Index 0 is the main
// socket, with no owner; a host and two clients give three entries.
void RelayServer::RebuildPollSet() {
    pollSet_.clear();
    owners_.clear();
    pollSet_.push_back({socket_, POLLIN, 0});
    owners_.push_back(nullptr);
    for (auto& [id, binding] : byAllocation_) {
        if (binding->forwardSocket < 0) continue;
        pollSet_.push_back({binding->forwardSocket, POLLIN, 0});
        owners_.push_back(binding.get());
    }
    pollSetStale_ = false;
}

void RelayServer::Poll(int timeoutMs) {
    if (socket_ < 0) return;
    if (pollSetStale_) RebuildPollSet();
    // An interrupted wait gives -1: nothing is read, but the expiry below still gets its turn.
    const int ready = ::poll(pollSet_.data(), pollSet_.size(), timeoutMs);
    const double now = clock_();
    if (ready > 0) {
        if (pollSet_[0].revents & POLLIN) ReadMainSocket(now);
        // Releases during this round null their owner entries; new bindings join the next round.
        for (size_t i = 1; i < pollSet_.size(); ++i)
            if ((pollSet_[i].revents & POLLIN) && owners_[i] != nullptr) ReadForwardSocket(*owners_[i], now);
    }
    if (now >= nextExpiry_) {
        ExpireIdle(now);
        nextExpiry_ = now + kExpiryInterval;
    }
}

void RelayServer::ReadMainSocket(double now) {
    for (int read = 0; read < kReadsPerSocket; ++read) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(socket_, buffer_.data(), buffer_.size(), 0,
                                        reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) return;  // drained (or a transient error: the next round retries)
        const std::span<const uint8_t> datagram(buffer_.data(), size_t(size));
        // Tested before the address lookup, so that a bound client can bind again. A payload that
        // starts with the magic is therefore never forwarded.
        if (protocol::StartsWithMagic(datagram)) {
            HandleBind(datagram, from, now);
            continue;
        }
        auto found = byAddress_.find(AddressKey(from));
        // A host reaches its clients through their forwarding sockets, so its other datagrams on
        // the main socket have no destination.
        if (found == byAddress_.end() || found->second->isHost) continue;  // unbound: nothing forwarded
        Binding& client = *found->second;
        client.lastSeen = now;
        ::sendto(client.forwardSocket, datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&client.host->address), sizeof client.host->address);
    }
}

void RelayServer::ReadForwardSocket(Binding& client, double now) {
    for (int read = 0; read < kReadsPerSocket; ++read) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(client.forwardSocket, buffer_.data(), buffer_.size(), 0,
                                        reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) return;
        // Only the client's host may talk to the client through its socket.
        if (AddressKey(from) != client.host->addressKey) continue;
        // Only the host counts as seen. A client that merely receives must send or bind again
        // before the idle timeout.
        client.host->lastSeen = now;
        ::sendto(socket_, buffer_.data(), size_t(size), 0, reinterpret_cast<const sockaddr*>(&client.address),
                 sizeof client.address);
    }
}

// A token bucket: it starts with 8 tokens, each bind takes one, and 4 a second flow back up to 8.
// After 8 binds at once it is empty; half a second later it holds 0.5 * 4 = 2, so two more pass.
bool RelayServer::TakeBindBudget(uint64_t address, double now) {
    auto [entry, fresh] = bindBudgets_.try_emplace(address, BindBudget{kBindBurst, now});
    BindBudget& budget = entry->second;
    if (!fresh) {
        budget.tokens = std::min(kBindBurst, budget.tokens + (now - budget.updated) * kBindsPerSecond);
        budget.updated = now;
    }
    if (budget.tokens < 1) return false;
    budget.tokens -= 1;
    return true;
}

void RelayServer::HandleBind(std::span<const uint8_t> datagram, const sockaddr_in& from, double now) {
    const std::optional<protocol::Bind> bind = protocol::DecodeBind(datagram);
    // The order matters: a malformed bind costs no token and makes no budget entry, and a sender
    // over budget never reaches the authorizer.
    if (!bind || !TakeBindBudget(AddressKey(from), now)) return;
    const std::string allocationId(bind->allocationId.begin(), bind->allocationId.end());
    std::optional<services::embedded::RelayAuthorization> authorization;
    try {
        authorization = authorizer_(allocationId, bind->key);
    } catch (const std::exception& error) {
        // The bind is resent, so the next one tries again. While the database is down every bind
        // fails, so the failures are summed up at most every few seconds.
        ++uncheckedBinds_;
        // If a failure is logged at time 100 and 30 more come before 110, the next one from then
        // on reports 31.
        if (now >= nextUncheckedLog_) {
            Warn("relay: " + std::to_string(uncheckedBinds_) +
                 " bind(s) could not be checked: " + error.what());
            uncheckedBinds_ = 0;
            nextUncheckedLog_ = now + kUncheckedLogInterval;
        }
        return;
    }
    if (!authorization) return;  // unknown allocation or wrong key: no answer at all

    Binding* binding = authorization->isHost
                           ? BindHost(allocationId, authorization->maxConnections, from, now)
                           : BindClient(allocationId, authorization->hostAllocationId, from, now);
    // A bind refused for want of a host, a place or a socket gets no answer either.
    if (binding == nullptr) return;
    // A repeated bind is acknowledged again, so a lost acknowledgement is made good by the next
    // resend.
    protocol::AckDatagram ack;
    protocol::EncodeAck(bind->allocationId, ack);
    ::sendto(socket_, ack.data(), ack.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
}

// `keep` is the binding of the allocation now binding, or null if it has none; without it, a
// repeated bind from the same address would release itself. If the address held another host, that
// host's clients go too.
void RelayServer::FreeAddress(uint64_t address, const Binding* keep) {
    // An address holds one binding: a bind from it for another allocation replaces what it held.
    auto held = byAddress_.find(address);
    if (held != byAddress_.end() && held->second != keep) Release(*held->second);
}

// Moves a binding to the address its latest bind came from, as when a NAT changes the port. The
// old entry goes, so datagrams from there no longer count as this binding's. Callers run
// FreeAddress first; otherwise the last line would overwrite another binding's entry.
void RelayServer::SetAddress(Binding& binding, const sockaddr_in& from) {
    const uint64_t key = AddressKey(from);
    if (binding.addressKey == key && byAddress_.count(key) != 0) return;
    auto previous = byAddress_.find(binding.addressKey);
    if (previous != byAddress_.end() && previous->second == &binding) byAddress_.erase(previous);
    binding.address = from;
    binding.addressKey = key;
    byAddress_[key] = &binding;
}

RelayServer::Binding* RelayServer::Find(const std::string& allocationId) {
    auto found = byAllocation_.find(allocationId);
    return found != byAllocation_.end() ? found->second.get() : nullptr;
}

RelayServer::Binding* RelayServer::BindHost(const std::string& allocationId, int maxConnections,
                                            const sockaddr_in& from, double now) {
    FreeAddress(AddressKey(from), Find(allocationId));
    std::unique_ptr<Binding>& entry = byAllocation_[allocationId];
    // A host that binds again keeps its binding and so its clients. Forwarding reads the host's
    // address at each send, so they follow it to a new address at once.
    if (!entry) {
        entry = std::make_unique<Binding>();
        entry->allocationId = allocationId;
        entry->isHost = true;
    }
    Binding& host = *entry;
    // A lower limit only turns away new clients: with 6 bound and a limit of 4, all 6 stay.
    host.maxConnections = maxConnections;
    host.lastSeen = now;
    SetAddress(host, from);
    return &host;
}

RelayServer::Binding* RelayServer::BindClient(const std::string& allocationId,
                                              const std::string& hostAllocationId, const sockaddr_in& from,
                                              double now) {
    // The address is freed even if the bind is refused further down.
    FreeAddress(AddressKey(from), Find(allocationId));
    // Looked up afresh, since FreeAddress may have released this client together with a host that
    // held the address. A known client skips the limit below, so it can bind again while its host
    // is full.
    if (Binding* existing = Find(allocationId)) {
        existing->lastSeen = now;
        SetAddress(*existing, from);
        return existing;
    }
    Binding* host = Find(hostAllocationId);
    if (host == nullptr || !host->isHost) return nullptr;       // its host is not bound (yet)
    if (host->clients >= host->maxConnections) return nullptr;  // the host is full

    // The port stays 0, so the system gives each client its own; the host tells clients apart by
    // it.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, listenAddress_.c_str(), &local.sin_addr);
    // Opened before the map entry is made, so a failure leaves no half-built binding and no place
    // taken.
    const int forwardSocket = OpenSocket(local);
    if (forwardSocket < 0) {
        Warn(std::string("relay: no forwarding socket for a client: ") + std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<Binding>& entry = byAllocation_[allocationId];
    entry = std::make_unique<Binding>();
    entry->allocationId = allocationId;
    entry->host = host;
    entry->forwardSocket = forwardSocket;
    entry->lastSeen = now;
    ++host->clients;
    SetAddress(*entry, from);
    pollSetStale_ = true;
    return entry.get();
}

// Ends a binding and destroys it, so the reference and any pointer to it are dead afterwards. For
// a host, its clients go first, while the host they count down still exists.
void RelayServer::Release(Binding& binding) {
    if (binding.isHost) {
        // Gathered first, because each nested Release erases from the map this loop walks.
        std::vector<Binding*> clients;
        for (auto& [id, other] : byAllocation_)
            if (other->host == &binding) clients.push_back(other.get());
        for (Binding* client : clients) Release(*client);
    } else {
        --binding.host->clients;
        ::close(binding.forwardSocket);
        // Set to null rather than removed: Poll may be walking pollSet_, and the indexes of both
        // lists have to keep matching.
        std::replace(owners_.begin(), owners_.end(), &binding, static_cast<Binding*>(nullptr));
        pollSetStale_ = true;
    }
    auto held = byAddress_.find(binding.addressKey);
    if (held != byAddress_.end() && held->second == &binding) byAddress_.erase(held);
    const std::string allocationId = binding.allocationId;  // the key must outlive the erase
    byAllocation_.erase(allocationId);                      // destroys `binding`
}

void RelayServer::ExpireIdle(double now) {
    // Ids are collected first because Release erases from the map being walked.
    std::vector<std::string> idle;
    for (auto& [id, binding] : byAllocation_)
        if (now - binding->lastSeen > idleTimeout_) idle.push_back(id);
    // Releasing a host releases its clients, so each id is looked up again.
    for (const std::string& id : idle)
        if (Binding* binding = Find(id)) Release(*binding);
    // Budgets that have refilled say nothing a fresh one would not.
    std::erase_if(bindBudgets_, [now](const auto& entry) {
        // A budget left with 2 tokens is dropped after 1.5 seconds, as 2 + 1.5 * 4 = 8. This keeps
        // the map from growing with every address ever seen.
        return entry.second.tokens + (now - entry.second.updated) * kBindsPerSecond >= kBindBurst;
    });
}

}  // namespace server
