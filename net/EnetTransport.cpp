/*
 * Carries messages over ENet as either one server or one client, directly or through a relay.
 * Starting resolves the endpoint and creates the ENet host; each ENet peer then gets an entry in
 * peers_ under a rising connection id, and Poll turns ENet's events into transport events one at a
 * time. Failures and disconnects made locally wait in events_, which Poll empties before it
 * services the socket. Send only queues a packet, and Flush sends the queue and restarts the
 * per-peer counts. Connection or relay data must be set before starting, and Shutdown makes the
 * object ready to start again.
 */
#include "net/EnetTransport.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <algorithm>
#include <mutex>

#include "engine/App.h"
#include "engine/Assert.h"
#include "engine/log/Log.h"

namespace net {

namespace {

// Send uses the Channel value as the ENet channel number and Poll drops packets on higher
// channels, so a new Channel value needs this raised.
constexpr size_t kChannelCount = 2;

// Seconds between binds to a relay until it acks, and between a host's binds after that: a host
// with no clients sends nothing else, and the relay forgets idle bindings.
constexpr double kRelayBindRetryInterval = 0.25;
// Both intervals are minimums, since binds go out only when a start method or Poll runs.
constexpr double kRelayKeepAliveInterval = 5.0;

// The transport whose host is being serviced on this thread: ENet's receive hook gets only the
// ENet host, and it runs only inside enet_host_service.
thread_local EnetTransport* servicedTransport = nullptr;

// Restoring the previous pointer instead of null keeps an outer transport in place if servicing is
// ever nested on one thread.
struct ServicingScope {
    explicit ServicingScope(EnetTransport* transport) : previous(servicedTransport) {
        servicedTransport = transport;
    }
    ~ServicingScope() { servicedTransport = previous; }
    ServicingScope(const ServicingScope&) = delete;
    ServicingScope& operator=(const ServicingScope&) = delete;
    EnetTransport* previous;
};

// ENet keeps process-wide state behind enet_initialize/enet_deinitialize; every transport in the
// process shares one initialisation, counted here.
struct EnetLibrary {
    // Held over both the count and the ENet call, so one thread cannot shut the library down while
    // another is counting itself in.
    std::mutex mutex;
    int users = 0;

    static EnetLibrary& Instance() {
        static EnetLibrary library;
        return library;
    }
    bool Acquire() {
        std::lock_guard lock(mutex);
        // A failed initialisation leaves the count at zero, so the next transport tries again and
        // the failed one must not call Release.
        if (users == 0 && enet_initialize() != 0) return false;
        ++users;
        return true;
    }
    void Release() {
        std::lock_guard lock(mutex);
        if (--users == 0) enet_deinitialize();
    }
};

// Numeric IPv4 only (plus "localhost"): resolving a host name could block the frame for seconds.
bool ParseAddress(const std::string& text, uint16_t port, ENetAddress& out) {
    // The conditional produces a temporary string in both cases, and binding it to a const
    // reference keeps it alive until the function returns.
    const std::string& numeric = text == "localhost" ? std::string("127.0.0.1") : text;
    in_addr parsed{};
    if (inet_pton(AF_INET, numeric.c_str(), &parsed) != 1) return false;
    // ENet wants the host in network byte order, as inet_pton leaves it, but the port in the
    // machine's own order.
    out.host = parsed.s_addr;
    out.port = port;
    return true;
}

enet_uint32 Milliseconds(double seconds) {
    // The lower bound matters because ENet reads a time-out of 0 as its default; 0 seconds becomes
    // 1 ms, and two hours becomes 3,600,000 ms.
    return static_cast<enet_uint32>(std::clamp(seconds * 1000.0, 1.0, 3600.0 * 1000.0));
}

}  // namespace

EnetTransport::EnetTransport(engine::Log* log)
    : log_(log), enetReady_(EnetLibrary::Instance().Acquire()), epoch_(std::chrono::steady_clock::now()) {}

EnetTransport::~EnetTransport() {
    // The host must be destroyed before this transport gives up its share of the library, which
    // may be the last one.
    Shutdown();
    if (enetReady_) EnetLibrary::Instance().Release();
}

double EnetTransport::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

engine::Log* EnetTransport::LogTarget() const {
    if (log_ != nullptr) return log_;
    engine::App* app = engine::App::CurrentOrNull();
    // Without a log of its own or a running app there is no target, and Fail then only queues its
    // event.
    return app != nullptr ? &app->log() : nullptr;
}

void EnetTransport::SetConnectionData(const EnetConnectionData& data) {
    direct_ = data;
    // The setter called last decides the route. SetRelayServerData leaves direct_ alone because a
    // host behind a relay still binds to its listen address.
    relay_.reset();
}

void EnetTransport::SetRelayServerData(const RelayServerData& data) {
    relay_ = data;
}

uint16_t EnetTransport::BoundPort() const {
    if (host_ == nullptr) return 0;
    if (isServer_) return host_->address.port;
    // A client's host is created on any port; ENet does not record which.
    ENetAddress local{};
    return enet_socket_get_address(host_->socket, &local) == 0 ? local.port : 0;
}

std::string EnetTransport::RemoteAddress(ConnectionId connection) const {
    if (connection < firstId_ || connection - firstId_ >= peers_.size()) return {};
    const Peer& entry = peers_[connection - firstId_];
    // A forgotten connection between two live ones keeps its place in the table with a null peer.
    if (entry.peer == nullptr) return {};
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = entry.peer->address.host;
    inet_ntop(AF_INET, &address, text, sizeof text);
    return std::string(text) + ":" + std::to_string(entry.peer->address.port);
}

void EnetTransport::SetSettings(const TransportSettings& settings) {
    // A running host takes the new limits and time-outs at once, except maxPlayers, which only
    // counts when the host is created.
    settings_ = settings;
    ApplyLimits();
}

void EnetTransport::ApplyLimits() {
    if (host_ == nullptr) return;
    // ENet refuses to send or reassemble packets above this size, so a peer cannot make us buffer
    // more than one maximum payload per message.
    host_->maximumPacketSize = settings_.maxPayloadSize;
    // ENet ignores connects from an address that already has this many peers. Through a relay every
    // client arrives from the relay's address, so only the slots limit them.
    host_->duplicatePeers = relayBinding_ && isServer_
                                ? host_->peerCount
                                : std::max<size_t>(settings_.maxConnectionsPerAddress, 1);
    for (Peer& peer : peers_) {
        if (peer.peer == nullptr) continue;
        // ENet keeps time-outs per peer, so each live one is updated, with the limit for the phase
        // it is in.
        ApplyPeerTimeout(peer.peer, peer.connected ? settings_.disconnectTimeout : settings_.connectTimeout);
    }
}

void EnetTransport::ApplyPeerTimeout(ENetPeer* peer, double seconds) {
    const enet_uint32 ms = Milliseconds(seconds);
    // The 0 keeps ENet's default retry limit. With equal minimum and maximum, that limit no longer
    // matters: a peer is dropped once reliable data has gone unacknowledged for about ms.
    enet_peer_timeout(peer, 0, ms, ms);
}

bool EnetTransport::CreateHost(bool server, const std::string& address, uint16_t port) {
    if (!enetReady_) {
        Fail(0, "ENet transport: ENet could not be initialised");
        return false;
    }
    ENetAddress bind{};
    if (server && !ParseAddress(address, port, bind)) {
        Fail(0, "ENet transport: malformed listen address \"" + address + "\"");
        return false;
    }
    // A client needs a single slot, for the server. A server gets at least one player slot even if
    // maxPlayers is 0, plus the spare ones.
    const size_t slots = server ? std::max<size_t>(settings_.maxPlayers, 1) + kSpareSlots : 1;
    host_ = enet_host_create(server ? &bind : nullptr, slots, kChannelCount, 0, 0);
    if (host_ == nullptr) {
        Fail(0, server ? "ENet transport: cannot listen on " + address + ":" + std::to_string(port)
                       : std::string("ENet transport: cannot create a client socket"));
        return false;
    }
    // ApplyLimits reads isServer_ and relayBinding_ to choose the per-address limit, so both must
    // be set by now; callers prepare the binding before creating the host.
    isServer_ = server;
    ApplyLimits();
    return true;
}

bool EnetTransport::ResolveEndpoint(std::string directAddress, std::string& address, uint16_t& port) {
    address = std::move(directAddress);
    port = direct_.port;
    // Relay data, when present, replaces both the direct address and the direct port.
    if (!relay_) return true;
    if (relay_->connectionType != "dtls" && relay_->connectionType != "udp") {
        Fail(0, "ENet transport: unsupported relay connection type \"" + relay_->connectionType + "\"");
        return false;
    }
    address = relay_->host;
    port = relay_->port;
    return true;
}

bool EnetTransport::PrepareRelayBinding() {
    ENetAddress relay{};
    // Port 0 and the any-address parse correctly but cannot be a destination, so they are refused
    // here.
    if (!ParseAddress(relay_->host, relay_->port, relay) || relay_->port == 0 ||
        relay.host == ENET_HOST_ANY) {
        Fail(0, "ENet transport: malformed relay address \"" + relay_->host + ":" +
                    std::to_string(relay_->port) + "\"");
        return false;
    }
    // The binding is built in a local and stored only when complete, so a failed step leaves
    // relayBinding_ as it was.
    RelayBinding binding;
    if (!relayprotocol::EncodeBind(relay_->allocationId, relay_->key, binding.bind)) {
        Fail(0, "ENet transport: the relay allocation has no usable id or key");
        return false;
    }
    // The fixed-size span needs a full allocation id, so this must stay after EncodeBind has
    // accepted the id.
    relayprotocol::EncodeAck(std::span<const uint8_t, relayprotocol::kAllocationIdSize>(
                                 relay_->allocationId.data(), relayprotocol::kAllocationIdSize),
                             binding.ack);
    binding.relayHost = relay.host;
    binding.relayPort = relay.port;
    relayBinding_ = binding;
    return true;
}

void EnetTransport::SendRelayBindIfDue() {
    if (!relayBinding_ || host_ == nullptr) return;
    RelayBinding& binding = *relayBinding_;
    // A client's own session traffic keeps it bound once the relay has acked.
    if (binding.acked && !isServer_) return;
    const double now = Now();
    if (now < binding.nextSend) return;
    ENetAddress relay{};
    relay.host = binding.relayHost;
    relay.port = binding.relayPort;
    ENetBuffer buffer{};
    buffer.data = binding.bind.data();
    buffer.dataLength = binding.bind.size();
    // From ENet's own socket, so the relay learns the address the session traffic uses. A lost
    // bind is simply sent again.
    enet_socket_send(host_->socket, &relay, &buffer, 1);
    // A bind sent at 10.0 s may be repeated from 10.25 s while unacknowledged, or from 15.0 s once
    // the relay has answered.
    binding.nextSend = now + (binding.acked ? kRelayKeepAliveInterval : kRelayBindRetryInterval);
}

// ENet calls this for each datagram before parsing it: returning 0 passes the datagram on to ENet,
// returning 1 marks it as used up.
int EnetTransport::InterceptRelayDatagram(ENetHost* host, ENetEvent* /*event*/) {
    const std::span<const uint8_t> datagram(host->receivedData, host->receivedDataLength);
    if (!relayprotocol::StartsWithMagic(datagram)) return 0;
    EnetTransport* self = servicedTransport;
    // The host check makes sure the transport recorded for this thread really owns the socket the
    // datagram came from.
    if (self != nullptr && self->host_ == host && self->relayBinding_) {
        RelayBinding& binding = *self->relayBinding_;
        // Only the relay's answer to our own bind counts.
        const bool fromRelay = host->receivedAddress.host == binding.relayHost &&
                               host->receivedAddress.port == binding.relayPort;
        if (fromRelay && !binding.acked &&
            std::equal(datagram.begin(), datagram.end(), binding.ack.begin(), binding.ack.end())) {
            binding.acked = true;
            // The next bind is counted from the ack, replacing the short retry time set when the
            // last bind went out.
            binding.nextSend = self->Now() + kRelayKeepAliveInterval;
        }
    }
    return 1;  // the relay's datagrams are never ENet's: ENet does not parse them
}

bool EnetTransport::StartServer() {
    if (host_ != nullptr) {
        Fail(0, "ENet transport: already running");
        return false;
    }
    std::string address;
    uint16_t port = 0;
    if (!ResolveEndpoint(direct_.listenAddress, address, port)) return false;
    if (relay_ && relay_->bindThroughRelay) {
        // Clients reach the host through the relay, so it listens on any free local port.
        if (!PrepareRelayBinding()) return false;
        // ResolveEndpoint filled in the relay's address, which is not an address of this machine,
        // so the local one is put back before binding.
        address = direct_.listenAddress;
        port = 0;
    }
    if (!CreateHost(true, address, port)) {
        // A binding left behind would make the next start look relayed even with direct connection
        // data.
        relayBinding_.reset();
        return false;
    }
    if (relayBinding_) {
        // The hook is set before the first bind goes out, and the answer is only read later,
        // inside Poll.
        host_->intercept = &InterceptRelayDatagram;
        SendRelayBindIfDue();
    }
    return true;
}

bool EnetTransport::StartClient() {
    if (host_ != nullptr) {
        Fail(0, "ENet transport: already running");
        return false;
    }
    std::string address;
    uint16_t port = 0;
    if (!ResolveEndpoint(direct_.address, address, port)) return false;
    ENetAddress target{};
    // The address is checked before any socket exists, so a bad one leaves nothing to undo.
    if (!ParseAddress(address, port, target) || port == 0 || target.host == ENET_HOST_ANY) {
        Fail(0, "ENet transport: malformed server address \"" + address + ":" + std::to_string(port) + "\"");
        return false;
    }
    if (relay_ && relay_->bindThroughRelay && !PrepareRelayBinding()) return false;
    if (!CreateHost(false, {}, 0)) {
        relayBinding_.reset();
        return false;
    }
    if (relayBinding_) {
        // The bind goes out before the connect, so the relay knows this address when it arrives.
        host_->intercept = &InterceptRelayDatagram;
        SendRelayBindIfDue();
    }
    ENetPeer* peer = enet_host_connect(host_, &target, kChannelCount, 0);
    if (peer == nullptr) {
        // The host is taken down here because a non-null host_ would make the next start report
        // that it is already running.
        enet_host_destroy(host_);
        host_ = nullptr;
        relayBinding_.reset();
        Fail(0, "ENet transport: cannot start connecting to " + address + ":" + std::to_string(port));
        return false;
    }
    // The entry is tracked as unconnected, so Send ignores it until Poll sees ENet's connect
    // event.
    serverConnection_ = Track(peer, false);
    ApplyPeerTimeout(peer, settings_.connectTimeout);
    // Sends the connect request now instead of at the next Poll or Flush.
    enet_host_flush(host_);
    return true;
}

ConnectionId EnetTransport::Track(ENetPeer* peer, bool connected) {
    const ConnectionId id = nextConnection_++;
    // Restarting firstId_ when the table is empty keeps id - firstId_ equal to the position in
    // peers_. Ids themselves keep rising, so an old id never points to a new peer.
    if (peers_.empty()) firstId_ = id;
    ENGINE_ASSERT(id - firstId_ == peers_.size(), "ENet transport: connection ids are handed out in order");
    Peer& entry = peers_.emplace_back();
    entry.id = id;
    entry.peer = peer;
    entry.connected = connected;
    entry.connectDeadline = Now() + settings_.connectTimeout;
    // ENet holds a raw pointer to the entry, so entries must not move; a deque allows adding at
    // the back and removing at the front without moving the others.
    peer->data = &entry;
    return id;
}

ConnectionId EnetTransport::IdOf(ENetPeer* peer) const {
    const auto* entry = static_cast<const Peer*>(peer->data);
    // 0 stands for a peer without an entry, such as one already forgotten.
    return entry != nullptr ? entry->id : 0;
}

EnetTransport::Peer* EnetTransport::Find(ConnectionId id) {
    // With firstId_ at 5, id 7 is the third entry. The lower bound is tested first so that the
    // subtraction cannot go below zero.
    if (id < firstId_ || id - firstId_ >= peers_.size()) return nullptr;
    Peer& entry = peers_[id - firstId_];
    return entry.peer != nullptr ? &entry : nullptr;
}

void EnetTransport::Forget(ConnectionId id) {
    Peer* entry = Find(id);
    if (entry == nullptr) return;
    // Cuts ENet's pointer before the entry is cleared, so later events for this peer are
    // recognised as unknown.
    entry->peer->data = nullptr;
    *entry = Peer{};
    // Only the front can be removed without shifting positions. With ids 5, 6 and 7, forgetting 6
    // leaves a gap; forgetting 5 then removes both and firstId_ becomes 7.
    while (!peers_.empty() && peers_.front().peer == nullptr) {
        peers_.pop_front();
        ++firstId_;
    }
}

void EnetTransport::Send(ConnectionId connection, Channel channel, std::span<const uint8_t> payload) {
    Peer* entry = Find(connection);
    // Messages to unknown, unconnected or closing peers are dropped without an event, unlike the
    // refusals below.
    if (entry == nullptr || !entry->connected || entry->closing) return;
    Peer& peer = *entry;
    if (payload.size() > settings_.maxPayloadSize) {
        Fail(connection, "ENet transport: refused a " + std::to_string(payload.size()) +
                             "-byte message to connection " + std::to_string(connection) +
                             ": larger than the maximum payload of " +
                             std::to_string(settings_.maxPayloadSize) + " bytes");
        return;
    }
    // The count covers messages queued since the last Flush, not those still waiting for an
    // acknowledgement.
    if (peer.queued >= settings_.maxQueueSize) {
        Fail(connection, "ENet transport: refused a message to connection " + std::to_string(connection) +
                             ": send queue full (" + std::to_string(settings_.maxQueueSize) + " messages)");
        return;
    }
    // Unsequenced packets may be lost or arrive out of order, and ENet does not resend them.
    const enet_uint32 flags =
        channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED;
    ENetPacket* packet = enet_packet_create(payload.data(), payload.size(), flags);
    if (packet == nullptr || enet_peer_send(peer.peer, static_cast<enet_uint8>(channel), packet) < 0) {
        // ENet takes over the packet only when the send succeeds; after a failure it still belongs
        // to this method.
        if (packet != nullptr) enet_packet_destroy(packet);
        Fail(connection, "ENet transport: could not queue a " + std::to_string(payload.size()) +
                             "-byte message to connection " + std::to_string(connection));
        return;
    }
    ++peer.queued;
}

void EnetTransport::Flush() {
    if (host_ == nullptr) return;
    enet_host_flush(host_);
    for (Peer& peer : peers_) peer.queued = 0;
}

void EnetTransport::CheckConnectTimeouts() {
    // Only a client sets serverConnection_, so a server never goes further.
    if (serverConnection_ == 0) return;
    Peer* entry = Find(serverConnection_);
    if (entry == nullptr || entry->connected || Now() < entry->connectDeadline) return;
    // ENet's own time-out normally fires first; this bounds the wait whatever ENet does.
    enet_peer_reset(entry->peer);
    Forget(serverConnection_);
    // enet_peer_reset raises no ENet event, so the disconnect has to be reported by hand.
    QueueEvent(TransportEventType::Disconnected, serverConnection_);
}

bool EnetTransport::Poll(TransportEvent& out) {
    // Waiting events come first, so the time-out is checked only once they have all been handed
    // out.
    if (events_.empty()) CheckConnectTimeouts();
    if (!events_.empty()) {
        out = std::move(events_.front());
        events_.pop_front();
        return true;
    }
    if (host_ == nullptr) return false;
    SendRelayBindIfDue();
    const ServicingScope servicing(this);
    ENetEvent event;
    while (true) {
        // A zero wait makes this return at once, so polling does not block the frame.
        const int serviced = enet_host_service(host_, &event, 0);
        if (serviced < 0) {
            Fail(0, "ENet transport: servicing the socket failed");
            // Fail has just queued an event and the queue was empty before, so the front is that
            // failure.
            out = std::move(events_.front());
            events_.pop_front();
            return true;
        }
        if (serviced == 0) return false;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                ConnectionId id;
                // A server first meets the peer here, while a client has tracked it since
                // StartClient.
                if (isServer_) {
                    id = Track(event.peer, true);
                } else {
                    auto* entry = static_cast<Peer*>(event.peer->data);
                    // The entry was forgotten while the connect was under way, so the connection
                    // is dropped without telling the caller.
                    if (entry == nullptr) {
                        enet_peer_reset(event.peer);
                        continue;
                    }
                    id = entry->id;
                    entry->connected = true;
                }
                // Replaces the connect time-out with the one for an established connection.
                ApplyPeerTimeout(event.peer, settings_.disconnectTimeout);
                out.type = TransportEventType::Connected;
                out.connection = id;
                out.channel = Channel::Reliable;
                // The caller may reuse the same event object, so data from an earlier message must
                // not remain in it.
                out.payload.clear();
                return true;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const ConnectionId id = IdOf(event.peer);
                const bool known = id != 0 && event.channelID < kChannelCount;
                if (known) {
                    out.type = TransportEventType::Data;
                    out.connection = id;
                    out.channel = static_cast<Channel>(event.channelID);
                    // The bytes are copied because the packet is destroyed just below.
                    out.payload.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                }
                // ENet hands received packets over to the caller, so even one that is ignored must
                // be destroyed.
                enet_packet_destroy(event.packet);
                if (known) return true;
                continue;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                // The id is read first because Forget clears the pointer it comes from.
                const ConnectionId id = IdOf(event.peer);
                if (id == 0) continue;
                Forget(id);
                out.type = TransportEventType::Disconnected;
                out.connection = id;
                out.channel = Channel::Reliable;
                out.payload.clear();
                return true;
            }
            case ENET_EVENT_TYPE_NONE:
                return false;
        }
    }
}

void EnetTransport::DisconnectRemote(ConnectionId connection) {
    Peer* entry = Find(connection);
    if (entry == nullptr || entry->closing) return;
    // With no session set up yet there is nothing to close in order, so the peer is reset and the
    // event queued here for Poll.
    if (!entry->connected) {
        enet_peer_reset(entry->peer);
        Forget(connection);
        QueueEvent(TransportEventType::Disconnected, connection);
        return;
    }
    // Goes out after everything already queued to the peer; ENet reports the disconnect once the
    // peer acknowledges it (or stops answering).
    entry->closing = true;
    // Send refuses closing peers, so nothing can be queued behind the disconnect.
    enet_peer_disconnect_later(entry->peer, 0);
    enet_host_flush(host_);
}

// Ends all connections without reporting Disconnected events, and also drops events not yet
// polled. It may be called when nothing is running, as the destructor does after an earlier
// shutdown.
void EnetTransport::Shutdown() {
    if (host_ != nullptr) {
        // disconnect_now drops what is still queued, sends the close without waiting for an answer
        // and flushes it at once.
        for (Peer& peer : peers_) {
            if (peer.peer == nullptr) continue;
            peer.peer->data = nullptr;
            enet_peer_disconnect_now(peer.peer, 0);
        }
        enet_host_flush(host_);
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    // Goes after the loop above, which needs the entries to reach their ENet peers.
    peers_.clear();
    events_.clear();
    relayBinding_.reset();
    isServer_ = false;
    serverConnection_ = 0;
}

size_t EnetTransport::ConnectionCount() const {
    return static_cast<size_t>(
        std::count_if(peers_.begin(), peers_.end(), [](const Peer& entry) { return entry.connected; }));
}

// Connection 0 marks a failure of the transport as a whole. The failure is only logged and queued;
// closing anything is left to the caller.
void EnetTransport::Fail(ConnectionId connection, const std::string& message) {
    if (engine::Log* log = LogTarget()) log->Error(message);
    QueueEvent(TransportEventType::TransportFailure, connection);
}

void EnetTransport::QueueEvent(TransportEventType type, ConnectionId connection) {
    TransportEvent& event = events_.emplace_back();
    event.type = type;
    event.connection = connection;
}

}  // namespace net
