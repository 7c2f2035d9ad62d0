/*
 * Simulates a network in memory, so that transports can talk to each other on a clock the caller
 * moves by hand. A message waits in the sender's outgoing queue until Flush, then becomes a packet
 * stamped with an arrival time, and a heap shared by the whole network holds it until the clock
 * reaches that time. Delivery hands it to the target's Receive, which turns it into an event for
 * Poll. Polling neither moves time nor delivers packets; Advance, SetTime, Flush and Shutdown do
 * the delivering. Payload buffers circulate through a shared pool, and the network must outlive
 * its transports.
 */
#include "net/MemoryTransport.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/App.h"
#include "engine/Assert.h"
#include "engine/log/Log.h"

namespace net {

namespace {
// Spare payload buffers kept for reuse; enough for a few frames of traffic between a few peers.
constexpr size_t kMaxSpareBuffers = 1024;
}  // namespace

// ---- MemoryNetwork ----

MemoryNetwork::MemoryNetwork(uint64_t seed) : random_(seed) {}

MemoryNetwork::~MemoryNetwork() {
    for ([[maybe_unused]] MemoryTransport* endpoint : endpoints_) {
        ENGINE_ASSERT(endpoint == nullptr, "MemoryNetwork destroyed before a MemoryTransport attached to it");
    }
}

// The clock jumps to its new value before delivery, so replies are timed from there. With a
// latency of 0.1 both ways, a request sent at 0 and delivered by Advance(1.0) gets its accept at
// 1.1, in a later step. Advance(0) still delivers what is due.
void MemoryNetwork::Advance(double seconds) {
    if (seconds > 0) now_ += seconds;
    DeliverDue();
}

void MemoryNetwork::SetTime(double seconds) {
    ENGINE_ASSERT(seconds >= now_, "MemoryNetwork time cannot run backwards");
    now_ = std::max(now_, seconds);
    DeliverDue();
}

// Connections cache their link conditions; the new version number makes them look these up again
// at their next packet. Packets already in flight keep their arrival time.
void MemoryNetwork::SetDefaultLink(const LinkConditions& conditions) {
    defaultLink_ = conditions;
    ++linkVersion_;
}

// Sets one direction only. A server goes by the address it listens on, a client by its local name.
void MemoryNetwork::SetLink(std::string_view from, std::string_view to, const LinkConditions& conditions) {
    links_[{std::string(from), std::string(to)}] = conditions;
    ++linkVersion_;
}

const LinkConditions& MemoryNetwork::Conditions(const std::string& from, const std::string& to) const {
    const auto it = links_.find(std::pair(from, to));
    return it != links_.end() ? it->second : defaultLink_;
}

// With a 64-bit draw the shift leaves 53 bits, which a double holds exactly, so the result lies in
// [0, 1): a loss probability of 1 loses every packet it is tested on.
double MemoryNetwork::Draw() {
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

// Endpoint numbers are the index plus one, which leaves 0 to mean that nobody is there.
uint32_t MemoryNetwork::Attach(MemoryTransport* transport) {
    endpoints_.push_back(transport);
    return static_cast<uint32_t>(endpoints_.size());
}

// The slot is emptied, not erased: other endpoints keep their numbers, and packets still on their
// way here find null and are discarded.
void MemoryNetwork::Detach(uint32_t endpoint) {
    endpoints_.at(endpoint - 1) = nullptr;
}

// emplace leaves an existing entry alone, so the first listener keeps the address and a second one
// gets false.
bool MemoryNetwork::Listen(const std::string& address, uint32_t endpoint) {
    return listeners_.emplace(address, endpoint).second;
}

void MemoryNetwork::StopListening(const std::string& address, uint32_t endpoint) {
    const auto it = listeners_.find(address);
    if (it != listeners_.end() && it->second == endpoint) listeners_.erase(it);
}

MemoryTransport* MemoryNetwork::Listener(std::string_view address) const {
    const auto it = listeners_.find(std::string(address));
    return it == listeners_.end() ? nullptr : endpoints_[it->second - 1];
}

// The growing order number tells packets with equal arrival times apart.
void MemoryNetwork::Post(Packet packet) {
    packet.order = nextOrder_++;
    inFlight_.push_back(std::move(packet));
    std::push_heap(inFlight_.begin(), inFlight_.end(), LaterFirst{});
}

void MemoryNetwork::DeliverDue() {
    // Receiving may post replies (which may be due at once); the outer call delivers those too.
    if (delivering_) return;
    delivering_ = true;
    while (!inFlight_.empty() && inFlight_.front().deliverAt <= now_) {
        std::pop_heap(inFlight_.begin(), inFlight_.end(), LaterFirst{});
        // The packet leaves the heap before Receive runs, because Receive may post replies and so
        // rearrange or reallocate inFlight_.
        Packet packet = std::move(inFlight_.back());
        inFlight_.pop_back();
        MemoryTransport* target = endpoints_[packet.toEndpoint - 1];
        if (target != nullptr) {
            target->Receive(std::move(packet));
        } else {
            ReleaseBuffer(std::move(packet.payload));
        }
    }
    delivering_ = false;
}

std::vector<uint8_t> MemoryNetwork::AcquireBuffer() {
    if (spareBuffers_.empty()) return {};
    std::vector<uint8_t> buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    return buffer;
}

// Buffers without capacity, such as those already moved from, are not worth keeping. When the pool
// is full the buffer stays with the caller, whose vector frees it.
void MemoryNetwork::ReleaseBuffer(std::vector<uint8_t>&& buffer) {
    if (buffer.capacity() == 0 || spareBuffers_.size() >= kMaxSpareBuffers) return;
    buffer.clear();
    spareBuffers_.push_back(std::move(buffer));
}

// ---- MemoryTransport ----

MemoryTransport::MemoryTransport(MemoryNetwork& network, std::string address, std::string localName,
                                 engine::Log* log)
    : network_(network),
      endpoint_(network.Attach(this)),
      address_(std::move(address)),
      localName_(std::move(localName)),
      log_(log) {
    // The name must differ between clients for per-link conditions to tell them apart; the third
    // endpoint attached becomes "client-3".
    if (localName_.empty()) localName_ = "client-" + std::to_string(endpoint_);
}

// Shutdown comes first because its close packets and final delivery still use this endpoint.
MemoryTransport::~MemoryTransport() {
    Shutdown();
    network_.Detach(endpoint_);
}

double MemoryTransport::Now() const {
    return network_.Now();
}

engine::Log* MemoryTransport::LogTarget() const {
    if (log_ != nullptr) return log_;
    engine::App* app = engine::App::CurrentOrNull();
    return app != nullptr ? &app->log() : nullptr;
}

bool MemoryTransport::StartServer() {
    if (role_ != Role::None) {
        Fail(0, "memory transport: StartServer while already running");
        return false;
    }
    if (address_.empty() || !network_.Listen(address_, endpoint_)) {
        Fail(0, "memory transport: cannot listen on \"" + address_ + "\" (empty or already in use)");
        return false;
    }
    role_ = Role::Server;
    // Kept apart from address_, so that link look-ups and StopListening use the name that was
    // really registered.
    listeningOn_ = address_;
    return true;
}

bool MemoryTransport::StartClient() {
    if (role_ != Role::None) {
        Fail(0, "memory transport: StartClient while already running");
        return false;
    }
    role_ = Role::Client;
    Connection connection;
    // Shutdown does not reset the counter, so a late accept for an earlier attempt cannot match a
    // new one.
    connection.id = nextConnection_++;
    connection.remoteName = address_;
    // The connect request goes to whoever listens on the address now; with no listener it is lost
    // and the attempt times out.
    if (MemoryTransport* listener = network_.Listener(address_))
        connection.remoteEndpoint = listener->endpoint_;
    connection.connectDeadline = network_.Now() + settings_.connectTimeout;
    // Stored before transmitting, since Transmit records the link and the last reliable arrival in
    // the connection it is given.
    connections_.push_back(std::move(connection));
    serverConnection_ = connections_.back().id;

    Transmit(connections_.back(), MemoryNetwork::PacketKind::ConnectRequest, Channel::Reliable,
             network_.AcquireBuffer());
    return true;
}

// Only queues; Flush does the sending. Unknown or not yet open connections are ignored silently,
// while a message over a limit is refused with a TransportFailure event and the connection stays
// open. With maxQueueSize 2, the third Send to one connection before a Flush is refused.
void MemoryTransport::Send(ConnectionId connectionId, Channel channel, std::span<const uint8_t> payload) {
    Connection* connection = Find(connectionId);
    if (connection == nullptr || connection->state != State::Open) return;
    if (payload.size() > settings_.maxPayloadSize) {
        Fail(connectionId, "memory transport: refused a " + std::to_string(payload.size()) +
                               "-byte message to connection " + std::to_string(connectionId) +
                               ": larger than the maximum payload of " +
                               std::to_string(settings_.maxPayloadSize) + " bytes");
        return;
    }
    if (connection->queued >= settings_.maxQueueSize) {
        Fail(connectionId, "memory transport: refused a message to connection " +
                               std::to_string(connectionId) + ": send queue full (" +
                               std::to_string(settings_.maxQueueSize) + " messages)");
        return;
    }
    ++connection->queued;
    std::vector<uint8_t> buffer = network_.AcquireBuffer();
    buffer.assign(payload.begin(), payload.end());
    outgoing_.push_back({connectionId, channel, std::move(buffer)});
}

void MemoryTransport::Flush() {
    for (Outgoing& message : outgoing_) {
        Connection* connection = Find(message.connection);
        if (connection == nullptr) {
            network_.ReleaseBuffer(std::move(message.payload));
            continue;
        }
        connection->queued = 0;
        Transmit(*connection, MemoryNetwork::PacketKind::Data, message.channel, std::move(message.payload));
    }
    // Cleared before delivery: a close that arrives there calls Remove, which edits outgoing_ and
    // must not do so during the loop above.
    outgoing_.clear();
    network_.DeliverDue();
}

void MemoryTransport::Transmit(Connection& connection, MemoryNetwork::PacketKind kind, Channel channel,
                               std::vector<uint8_t>&& payload) {
    // The look-up builds strings and searches a map, so it is repeated only after a link has
    // changed.
    if (connection.linkVersion != network_.LinkVersion()) {
        const std::string& self = role_ == Role::Server ? listeningOn_ : localName_;
        connection.link = network_.Conditions(self, connection.remoteName);
        connection.linkVersion = network_.LinkVersion();
    }
    const LinkConditions& link = connection.link;
    MemoryNetwork::Packet packet;
    packet.deliverAt = network_.Now() + link.latency;
    if (channel == Channel::Unreliable && kind == MemoryNetwork::PacketKind::Data) {
        if (link.lossProbability > 0 && network_.Draw() < link.lossProbability) {
            network_.ReleaseBuffer(std::move(payload));
            return;
        }
        // Jitter only ever delays: latency 0.1, jitter 0.05 and a draw of 0.5 give 0.125. A later
        // message with a smaller draw can overtake this one.
        if (link.reorderJitter > 0) packet.deliverAt += link.reorderJitter * network_.Draw();
    } else {
        // Reliable data and control packets never arrive before the previous one. If the latency
        // falls from 0.2 to 0.05, a packet sent at 1.0 arrives at 1.2, and one sent at 1.1 is held
        // from 1.15 to 1.2.
        packet.deliverAt = std::max(packet.deliverAt, connection.lastReliableArrival);
        connection.lastReliableArrival = packet.deliverAt;
    }
    packet.toEndpoint = connection.remoteEndpoint;
    packet.fromEndpoint = endpoint_;
    packet.toConnection = connection.remoteConnection;
    packet.fromConnection = connection.id;
    packet.kind = kind;
    packet.channel = channel;
    packet.payload = std::move(payload);
    if (packet.toEndpoint == 0) {
        // Nobody listens on the address: the packet is lost, as on a real network.
        network_.ReleaseBuffer(std::move(packet.payload));
        return;
    }
    network_.Post(std::move(packet));
}

void MemoryTransport::Receive(MemoryNetwork::Packet&& packet) {
    using Kind = MemoryNetwork::PacketKind;
    switch (packet.kind) {
        case Kind::ConnectRequest: {
            MemoryTransport* client = network_.endpoints_[packet.fromEndpoint - 1];
            // The client may have been destroyed, or this server shut down, while the request was
            // travelling.
            if (role_ != Role::Server || client == nullptr) break;
            Connection connection;
            connection.id = nextConnection_++;
            connection.state = State::Open;
            connection.remoteEndpoint = packet.fromEndpoint;
            connection.remoteConnection = packet.fromConnection;
            connection.remoteName = client->localName_;
            connections_.push_back(std::move(connection));
            QueueEvent(TransportEventType::Connected, connections_.back().id);
            // The server counts the connection as open at once; reliable data it sends now still
            // arrives behind this accept.
            Transmit(connections_.back(), Kind::ConnectAccept, Channel::Reliable, network_.AcquireBuffer());
            break;
        }
        case Kind::ConnectAccept: {
            Connection* connection = Find(packet.toConnection);
            if (connection == nullptr || connection->state != State::Connecting) {
                // The attempt was given up (timed out or shut down): tell the server.
                Connection stale;
                // The server finds its connection by the client's endpoint and id, so the close
                // must carry the id of the abandoned attempt.
                stale.id = packet.toConnection;
                stale.remoteEndpoint = packet.fromEndpoint;
                stale.remoteConnection = packet.fromConnection;
                stale.remoteName = address_;
                Transmit(stale, Kind::Close, Channel::Reliable, network_.AcquireBuffer());
                break;
            }
            connection->state = State::Open;
            connection->remoteEndpoint = packet.fromEndpoint;
            // Until this is set, FindByRemote cannot match the server's packets to this
            // connection.
            connection->remoteConnection = packet.fromConnection;
            QueueEvent(TransportEventType::Connected, connection->id);
            break;
        }
        case Kind::Data: {
            Connection* connection = FindByRemote(packet.fromEndpoint, packet.fromConnection);
            if (connection == nullptr || connection->state != State::Open) break;
            if (packet.payload.size() > settings_.maxPayloadSize) {
                // A reliable stream that lost a message cannot go on; an unreliable one can.
                const ConnectionId id = connection->id;
                Fail(id, "memory transport: dropped a " + std::to_string(packet.payload.size()) +
                             "-byte message from connection " + std::to_string(id) +
                             ": larger than the maximum payload of " +
                             std::to_string(settings_.maxPayloadSize) + " bytes");
                if (packet.channel == Channel::Reliable) {
                    Close(*Find(id));
                    QueueEvent(TransportEventType::Disconnected, id);
                }
                break;
            }
            QueueEvent(TransportEventType::Data, connection->id, packet.channel, std::move(packet.payload));
            // The event now owns the payload, so this path skips the release below.
            return;
        }
        // The connection is removed without answering, so closes do not bounce back and forth.
        // Data events queued earlier stay ahead of the Disconnected event.
        case Kind::Close: {
            Connection* connection = FindByRemote(packet.fromEndpoint, packet.fromConnection);
            if (connection == nullptr) break;
            const ConnectionId id = connection->id;
            Remove(id);
            QueueEvent(TransportEventType::Disconnected, id);
            break;
        }
    }
    network_.ReleaseBuffer(std::move(packet.payload));
}

// Checks the connect deadline first, so an expired attempt can be reported by this same call.
bool MemoryTransport::Poll(TransportEvent& out) {
    CheckConnectTimeout();
    if (events_.empty()) return false;
    TransportEvent& next = events_.front();
    out.type = next.type;
    out.connection = next.connection;
    out.channel = next.channel;
    // Hand the payload over and keep the caller's previous buffer for reuse.
    std::swap(out.payload, next.payload);
    network_.ReleaseBuffer(std::move(next.payload));
    events_.pop_front();
    return true;
}

void MemoryTransport::CheckConnectTimeout() {
    if (role_ != Role::Client) return;
    Connection* connection = Find(serverConnection_);
    if (connection == nullptr || connection->state != State::Connecting) return;
    if (network_.Now() < connection->connectDeadline) return;
    const ConnectionId id = connection->id;
    Close(*connection);
    QueueEvent(TransportEventType::Disconnected, id);
}

// The flush puts messages already queued ahead of the close. It sends those of the other
// connections too.
void MemoryTransport::DisconnectRemote(ConnectionId connectionId) {
    if (Find(connectionId) == nullptr) return;
    Flush();
    Connection* connection = Find(connectionId);
    if (connection == nullptr) return;  // the peer's own close arrived during the flush
    Close(*connection);
    QueueEvent(TransportEventType::Disconnected, connectionId);
}

// Unlike DisconnectRemote, this drops unsent messages and unread events, and reports no
// Disconnected for its own connections; the peers still get a close.
void MemoryTransport::Shutdown() {
    for (Outgoing& message : outgoing_) network_.ReleaseBuffer(std::move(message.payload));
    outgoing_.clear();
    while (!connections_.empty()) Close(connections_.back());
    for (TransportEvent& event : events_) network_.ReleaseBuffer(std::move(event.payload));
    events_.clear();
    // The closes above choose their link by role_ and listeningOn_, so both are reset only after
    // them.
    if (role_ == Role::Server) network_.StopListening(listeningOn_, endpoint_);
    listeningOn_.clear();
    role_ = Role::None;
    serverConnection_ = 0;
    network_.DeliverDue();
}

// The reference is dangling once this returns, so callers copy the id beforehand. No event is
// queued here; callers that want one add it.
void MemoryTransport::Close(Connection& connection) {
    const ConnectionId id = connection.id;
    // While connecting, the request may still be on its way: the close travels behind it, so a
    // server that accepts drops the connection again.
    Transmit(connection, MemoryNetwork::PacketKind::Close, Channel::Reliable, network_.AcquireBuffer());
    Remove(id);
}

void MemoryTransport::Remove(ConnectionId id) {
    std::erase_if(connections_, [id](const Connection& c) { return c.id == id; });
    for (Outgoing& message : outgoing_) {
        if (message.connection == id) network_.ReleaseBuffer(std::move(message.payload));
    }
    std::erase_if(outgoing_, [id](const Outgoing& m) { return m.connection == id; });
}

MemoryTransport::Connection* MemoryTransport::Find(ConnectionId id) {
    for (Connection& c : connections_) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// Matches on the sender's own id, because a client that closes while connecting does not know the
// server's id yet.
MemoryTransport::Connection* MemoryTransport::FindByRemote(uint32_t endpoint, ConnectionId remoteConnection) {
    for (Connection& c : connections_) {
        if (c.remoteEndpoint == endpoint && c.remoteConnection == remoteConnection) return &c;
    }
    return nullptr;
}

size_t MemoryTransport::ConnectionCount() const {
    return static_cast<size_t>(std::count_if(connections_.begin(), connections_.end(),
                                             [](const Connection& c) { return c.state == State::Open; }));
}

void MemoryTransport::Fail(ConnectionId connection, std::string_view message) {
    if (engine::Log* log = LogTarget()) log->Error(message);
    QueueEvent(TransportEventType::TransportFailure, connection);
}

void MemoryTransport::QueueEvent(TransportEventType type, ConnectionId connection, Channel channel,
                                 std::vector<uint8_t>&& payload) {
    TransportEvent& event = events_.emplace_back();
    event.type = type;
    event.connection = connection;
    event.channel = channel;
    event.payload = std::move(payload);
}

}  // namespace net
