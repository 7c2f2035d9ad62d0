/*
 * Runs one networking session as host, server or client, tying the transport, message batcher,
 * peer table, router, and the spawn and scene managers together. Each frame, OnBeginFrame polls
 * transport events and routes payloads, OnLateFrame runs network ticks, and OnEndFrame flushes
 * what was queued. Starting goes through StartTransport, then BeginSession, then the role flags;
 * stopping goes through StopSession, which resets the parts before it raises the stop events.
 * Handlers may end the session from inside a callback, so code that continues after raising one
 * often checks isListening_ again. Connection id 0 means "no connection" throughout.
 */
#include "net/NetworkManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkObject.h"
#include "net/NetworkSceneManager.h"
#include "net/NetworkSystem.h"
#include "net/NetworkTime.h"
#include "net/RpcDispatcher.h"
#include "net/SessionClock.h"
#include "net/SpawnManager.h"

namespace net {

namespace {

// What a client kicked for flooding the server with rejected input is told.
constexpr const char* kTooManyRejections = "Too many invalid messages";

}  // namespace

// Members initialise in the header's declaration order, not in the order written here. peers_ is
// declared before router_, so the router receives a peer table that is already built; keep that
// order when moving fields.
NetworkManager::NetworkManager()
    : peers_(*this, *this),
      router_(*this, *this, peers_),
      spawnManager_(std::make_unique<SpawnManager>(*this, Context())),
      rpcDispatcher_(std::make_unique<RpcDispatcher>(*this, Context())),
      sceneManager_(std::make_unique<NetworkSceneManager>(*this, Context())),
      time_(std::make_unique<NetworkTime>()) {}

// Defined here because the header only forward-declares the types held by unique_ptr, and
// destroying them needs their full definitions.
NetworkManager::~NetworkManager() = default;

NetworkManager* NetworkManager::Singleton() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    NetworkSystem* system = app->FindSystem<NetworkSystem>();
    return system ? system->manager() : nullptr;
}

// Only the manager that NetworkSystem accepts is kept across scene loads. A rejected one returns
// before DontDestroyOnLoad and so stays an ordinary object of its scene.
void NetworkManager::Awake() {
    if (!NetworkSystem::Of(app()).RegisterManager(*this)) {
        log().Warning("NetworkManager: another manager already runs in this App; this one stays idle");
        return;
    }
    // The session outlives the scenes it loads.
    app().DontDestroyOnLoad(gameObject());
}

void NetworkManager::OnDestroy() {
    Shutdown();
}

engine::Log& NetworkManager::log() const {
    return app().log();
}

// Real time since startup, so connection timeouts, approvals and rejection windows keep counting
// whatever the game's time scale is.
double NetworkManager::LocalTime() const {
    return app().time().realtimeSinceStartup;
}

double NetworkManager::ServerTime() const {
    return time_->ServerTime(LocalTime());
}

// Replacing the transport destroys the previous one, which is why it is refused during a session.
// The new transport gets no settings here; StartTransport applies them. Passing null is accepted,
// and a later start then fails with "no transport set".
void NetworkManager::SetTransport(std::unique_ptr<Transport> transport) {
    if (isListening_) {
        log().Warning("NetworkManager: the transport cannot change while a session runs");
        return;
    }
    transport_ = std::move(transport);
}

// The batcher and the transport must agree on the maximum payload, so both are updated together.
// Without a transport the settings are only stored, and StartTransport hands them over later.
void NetworkManager::SetTransportSettings(const TransportSettings& settings) {
    transportSettings_ = settings;
    batcher_.SetMaxPayload(settings.maxPayloadSize);
    if (transport_) transport_->SetSettings(settings);
}

// Registering the same name twice keeps one entry, and the list stays in registration order.
void NetworkManager::AddNetworkPrefab(const std::string& templateName) {
    if (!IsNetworkPrefab(templateName)) prefabs_.push_back(templateName);
}

bool NetworkManager::IsNetworkPrefab(const std::string& templateName) const {
    return std::find(prefabs_.begin(), prefabs_.end(), templateName) != prefabs_.end();
}

// ---------------------------------------------------------------- starting and stopping

bool NetworkManager::StartTransport(bool server) {
    if (isListening_) {
        log().Warning("NetworkManager: a session is already running");
        return false;
    }
    if (!transport_) {
        log().Error("NetworkManager: no transport set");
        return false;
    }
    // Settings go in before the start call, because the transport may have been installed after
    // SetTransportSettings ran.
    transport_->SetSettings(transportSettings_);
    batcher_.SetMaxPayload(transportSettings_.maxPayloadSize);
    bool ok = server ? transport_->StartServer() : transport_->StartClient();
    if (!ok) {
        log().Error(server ? "NetworkManager: the transport could not start listening"
                           : "NetworkManager: the transport could not start connecting");
        // A failed start is shut down at once, so a later attempt does not meet a half-opened
        // transport. isListening_ is still false here, so StopSession would return without doing
        // this.
        transport_->Shutdown();
    }
    return ok;
}

// Clears whatever the previous session left behind. It runs only after StartTransport succeeded,
// and the caller sets isServer_ and isClient_ afterwards.
void NetworkManager::BeginSession() {
    NetworkSystem::Of(app()).ClassifyPending();
    spawnManager_->Reset();
    sceneManager_->Reset();
    batcher_.DiscardAll();
    peers_.Reset();
    router_.Reset();
    // This is also where an old disconnect reason goes away. StopSession leaves it in place so
    // that game code can still read it after the session has ended.
    state_ = {};
    serverConnection_ = 0;
    serverRejections_ = {};
    overLimit_ = false;
    summariesPending_ = false;
    isConnectedClient_ = false;
    tickAccumulator_ = 0;
    // Set last: the send methods, the frame hooks and StopSession do nothing until this is true.
    isListening_ = true;
}

bool NetworkManager::StartHost() {
    if (!StartTransport(true)) return false;
    BeginSession();
    isServer_ = true;
    isClient_ = true;
    time_->StartServer(LocalTime());

    // The host's own client goes through approval like every other.
    ConnectionApprovalResponse response;
    // Without a callback, or with ConnectionApproval off, the host's client is admitted but gets
    // no player object, since CreatePlayerObject defaults to false. When the callback is asked,
    // Approved starts as false, so the handler has to grant it explicitly.
    response.Approved = true;
    if (config_.ConnectionApproval && ConnectionApprovalCallback) {
        response.Approved = false;
        ConnectionApprovalRequest request{ServerClientId, config_.ConnectionData};
        ConnectionApprovalCallback(request, response);
        if (response.Pending) {
            log().Warning("NetworkManager: the host's own approval cannot wait; it is taken as given");
            response.Pending = false;
        }
    }
    if (!response.Approved) {
        log().Warning("NetworkManager: the host refused its own client (" + response.Reason + ")");
        // Both role flags are already set, so this raises OnClientStopped(true) and
        // OnServerStopped(true), although OnServerStarted was never raised.
        StopSession(false);
        return false;
    }
    // Added before any object spawns, so code that runs during spawning already finds the host's
    // client in the connected list.
    state_.connectedClientsIds.push_back(ServerClientId);
    SpawnPlacedObjects();
    if (response.CreatePlayerObject) peers_.SpawnPlayerObjectFor(ServerClientId, response);
    OnServerStarted.Raise();
    // Going on would mark a finished session as connected and announce a client that is already
    // gone. The result is still true, because the start itself worked.
    if (!isListening_) return true;  // a handler shut the session down again
    isConnectedClient_ = true;
    OnClientConnectedCallback.Raise(ServerClientId);
    return true;
}

bool NetworkManager::StartServer() {
    if (!StartTransport(true)) return false;
    BeginSession();
    isServer_ = true;
    time_->StartServer(LocalTime());
    SpawnPlacedObjects();
    OnServerStarted.Raise();
    return true;
}

// True means only that connecting has begun. The rest follows from transport events: the
// connection request goes out on Connected, and CompleteSynchronization later marks the client as
// connected.
bool NetworkManager::StartClient() {
    if (!StartTransport(false)) return false;
    BeginSession();
    isClient_ = true;
    time_->StartClient();
    return true;
}

void NetworkManager::Shutdown() {
    StopSession(false);
}

// Shared end of a session for Shutdown, a refused host and a lost server. With lostServer set,
// OnClientDisconnectCallback is raised with this client's own id before the stop events.
void NetworkManager::StopSession(bool lostServer) {
    if (!isListening_ || stopping_) return;
    // Makes a nested Shutdown call return at once, and makes the send methods drop whatever
    // despawning objects try to send while the transport is already closed.
    stopping_ = true;
    // The roles and the own id are copied now because the flags are cleared before the events at
    // the end need them.
    const bool wasServer = isServer_;
    const bool wasClient = isClient_;
    const bool wasHost = IsHost();
    const ClientId ownId = state_.localClientId;
    // Whatever this frame queued is discarded; the transport closes every connection promptly.
    batcher_.DiscardAll();
    if (transport_) transport_->Shutdown();
    spawnManager_->DespawnAllLocal();
    spawnManager_->Reset();
    sceneManager_->Reset();
    time_->Reset();
    peers_.Reset();
    router_.Reset();
    state_.connectedClientsIds.clear();
    state_.approved = false;
    isServer_ = isClient_ = isListening_ = isConnectedClient_ = false;
    serverConnection_ = 0;
    // Cleared before the events are raised, so handlers see a fully stopped manager and may start
    // a new session from there.
    stopping_ = false;
    if (lostServer) OnClientDisconnectCallback.Raise(ownId);
    if (wasClient) OnClientStopped.Raise(wasHost);
    if (wasServer) OnServerStopped.Raise(wasHost);
}

// ---------------------------------------------------------------- peers

bool NetworkManager::IsConnected(ClientId id) const {
    const std::vector<ClientId>& ids = state_.connectedClientsIds;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

NetworkObject* NetworkManager::GetPlayerObject(ClientId clientId) const {
    return spawnManager_->PlayerObject(clientId);
}

ConnectionApprovalResponse* NetworkManager::PendingApproval(ClientId clientId) {
    return peers_.PendingApproval(clientId);
}

// ---------------------------------------------------------------- sending

Writer& NetworkManager::Scratch() {
    // One buffer is shared by the whole layer and each call empties it. Finish and send a message
    // before calling anything that may take the scratch writer itself.
    scratch_.Clear();
    return scratch_;
}

// A second buffer, so it can be filled while Scratch() is in use. Passing false keeps the content,
// which lets a caller continue what it wrote earlier.
Writer& NetworkManager::ChangeScratch(bool clear) {
    if (clear) changeScratch_.Clear();
    return changeScratch_;
}

void NetworkManager::SendToConnection(ConnectionId connection, Channel channel, MessageKind kind,
                                      std::span<const uint8_t> body) {
    // Messages are dropped silently without a session, while stopping, or for connection 0. The
    // last case covers a client that has not reached its server yet.
    if (!isListening_ || stopping_ || connection == 0) return;
    if (!batcher_.Append(connection, channel, kind, body))
        log().Error("NetworkManager: a " + std::string(MessageKindName(uint8_t(kind))) + " message of " +
                    std::to_string(body.size()) + " bytes exceeds the maximum payload size; dropped");
}

// Builds a message once so that SendFramed can queue it for several connections. The length counts
// the kind byte as well: a 5-byte body is written as length 6, the kind, then the 5 bytes. The
// returned span points into framed_ and is valid only until the next Frame call.
std::span<const uint8_t> NetworkManager::Frame(MessageKind kind, std::span<const uint8_t> body) {
    framed_.Clear();
    framed_.WriteVarUInt(body.size() + 1);
    framed_.WriteByte(static_cast<uint8_t>(kind));
    framed_.WriteBytes(body);
    return framed_.Data();
}

void NetworkManager::SendFramed(ConnectionId connection, Channel channel, std::span<const uint8_t> framed) {
    if (!isListening_ || stopping_ || connection == 0) return;
    if (!batcher_.AppendFramed(connection, channel, framed))
        log().Error("NetworkManager: a message of " + std::to_string(framed.size()) +
                    " bytes exceeds the maximum payload size; dropped");
}

void NetworkManager::SendToSynchronizedClientsExcept(Channel channel, MessageKind kind,
                                                     std::span<const uint8_t> body, ClientId except) {
    if (!isListening_ || stopping_ || !isServer_) return;
    // A member rather than a local, so its capacity is reused from one send to the next.
    synchronized_.clear();
    ConnectionId excluded = 0;
    peers_.ForEachSynchronized([&](ClientId client, ConnectionId connection) {
        if (connection == 0) return;
        synchronized_.push_back(connection);
        // The excluded connection stays in the group and is named separately to the batcher. If
        // `except` is not among the synchronized clients, excluded stays 0 and nobody is left out.
        if (client == except) excluded = connection;
    });
    // Stops when nobody would receive the message: an empty group, or a group of one whose only
    // member is excluded. With three connections and one excluded, 3 differs from 1 and the
    // message goes to the other two.
    if (synchronized_.size() == (excluded ? 1u : 0u)) return;
    if (!batcher_.AppendToGroup(synchronized_, excluded, channel, kind, body))
        log().Error("NetworkManager: a " + std::string(MessageKindName(uint8_t(kind))) +
                    " message exceeds the maximum payload size; dropped");
}

// Lets a caller write a body straight into the batcher's buffer instead of a scratch writer. A
// null result means nothing was opened, so CloseMessage must follow only a non-null one.
std::vector<uint8_t>* NetworkManager::OpenMessage(ConnectionId connection, Channel channel,
                                                  MessageKind kind) {
    if (!isListening_ || stopping_ || connection == 0) return nullptr;
    // Remembered only so that CloseMessage can name the message kind in its error.
    openKind_ = kind;
    return &batcher_.Open(connection, channel, kind);
}

// Ends the message begun by OpenMessage and returns its framed bytes, which can go to further
// connections through SendFramed. An empty span means the message was too large and was dropped.
std::span<const uint8_t> NetworkManager::CloseMessage() {
    if (batcher_.Close()) return batcher_.LastFramed();
    log().Error("NetworkManager: a " + std::string(MessageKindName(uint8_t(openKind_))) +
                " message exceeds the maximum payload size; dropped");
    return {};
}

void NetworkManager::SendToClient(ClientId clientId, Channel channel, MessageKind kind,
                                  std::span<const uint8_t> body) {
    if (!isServer_) return;
    const PeerTable::Peer* peer = peers_.FindByClient(clientId);
    if (peer) SendToConnection(peer->connection, channel, kind, body);
}

// Does nothing on a host, which is its own server, so shared code can call it without checking the
// role first.
void NetworkManager::SendToServer(Channel channel, MessageKind kind, std::span<const uint8_t> body) {
    if (isServer_ || !isClient_) return;
    SendToConnection(serverConnection_, channel, kind, body);
}

void NetworkManager::FlushOutgoing() {
    if (!isListening_ || !transport_) return;
    // The batcher has to hand over its payloads before the transport flushes, and both must happen
    // before dropped peers are closed, or their reason would be lost.
    batcher_.Flush(*transport_);
    transport_->Flush();
    // Refused and kicked clients go once their reason is out.
    peers_.CloseDropped(*transport_);
}

// ---------------------------------------------------------------- frame

void NetworkManager::OnBeginFrame() {
    if (!isListening_) return;
    PollTransport();
    // A disconnect, a transport failure or a handler may have ended the session during polling.
    if (!isListening_) return;
    const double now = LocalTime();
    WriteRejectionSummaries();
    if (isServer_) {
        DropOverLimitPeers();
        peers_.CheckPendingApprovals();
        peers_.CheckConnectionTimeouts(now);
        sceneManager_->CheckTimeout(now);
    } else if (state_.approved && time_->Update(now, app().time().unscaledDeltaTime)) {
        Writer& w = Scratch();
        WriteClock(w, now);
        SendToServer(Channel::Reliable, MessageKind::TimeSyncRequest, w.Data());
    }
    spawnManager_->DropExpiredHeld(now);
}

// Collects unscaled frame time and runs OnNetworkTick on the behaviours of spawned objects once an
// interval has passed. A TickRate of zero or less turns ticks off.
void NetworkManager::OnLateFrame() {
    if (!isListening_ || config_.TickRate <= 0) return;
    const double interval = 1.0 / config_.TickRate;
    tickAccumulator_ += app().time().unscaledDeltaTime;
    if (tickAccumulator_ < interval) return;
    // One tick per frame at most: a long frame does not send bursts of stale states.
    tickAccumulator_ = std::fmod(tickAccumulator_, interval);
    spawnManager_->ForEachSpawned([](NetworkObject& object) {
        for (const auto& ref : object.behaviours())
            if (NetworkBehaviour* b = ref.Get()) b->OnNetworkTick();
    });
}

void NetworkManager::OnEndFrame() {
    if (!isListening_) return;
    if (!isServer_) sceneManager_->OnEndFrame();
    // Queued before the flush, so a newly admitted client gets its scene and objects in the same
    // frame.
    if (isServer_) SendPendingSynchronizations();
    FlushOutgoing();
}

void NetworkManager::OnSceneUnloading(engine::Scene& scene) {
    if (isListening_) sceneManager_->OnSceneUnloading(scene);
}

void NetworkManager::OnSceneLoaded(engine::Scene& scene) {
    if (isListening_) sceneManager_->OnSceneLoaded(scene);
}

// ---------------------------------------------------------------- receiving

void NetworkManager::PollTransport() {
    while (isListening_ && transport_ && transport_->Poll(event_)) HandleTransportEvent(event_);
}

// The same events mean different things per role: for a server they concern one client, while for
// a client Disconnected means the server is lost and the session ends.
void NetworkManager::HandleTransportEvent(TransportEvent& event) {
    switch (event.type) {
        case TransportEventType::Connected:
            if (isServer_)
                peers_.Add(event.connection, LocalTime());
            else
                OnServerTransportConnected();
            break;
        case TransportEventType::Disconnected:
            if (isServer_)
                OnClientTransportDisconnected(event.connection);
            else
                StopSession(true);
            break;
        case TransportEventType::Data:
            router_.HandlePayload(event.connection, event.channel, event.payload);
            // CountRejection only sets the flag, since the router is still working through that
            // peer's payload. The drop waits until HandlePayload has returned.
            if (overLimit_) DropOverLimitPeers();
            break;
        case TransportEventType::TransportFailure:
            // With a connection id, only one message was refused and the session goes on. With id
            // 0 the transport as a whole has failed and the session ends.
            if (event.connection != 0) {
                log().Error("NetworkManager: the transport refused a message for connection " +
                            std::to_string(event.connection));
                break;
            }
            log().Error("NetworkManager: transport failure");
            // Raised before the shutdown, so handlers still see the running session. If one calls
            // Shutdown itself, the call below does nothing.
            OnTransportFailure.Raise();
            Shutdown();
            break;
    }
}

// ---------------------------------------------------------------- rejected input

ConnectionId NetworkManager::InputConnectionOf(ClientId sender) const {
    if (!isServer_) return serverConnection_;
    const PeerTable::Peer* peer = peers_.FindByClient(sender);
    return peer ? peer->connection : 0;
}

RejectionCounter* NetworkManager::RejectionsOf(ConnectionId connection) {
    if (connection == 0) return nullptr;
    if (!isServer_) return connection == serverConnection_ ? &serverRejections_ : nullptr;
    PeerTable::Peer* peer = peers_.FindByConnection(connection);
    return peer ? &peer->rejections : nullptr;
}

// Counts one rejected message and tells the caller whether to describe it in the log. False means
// the line is held back and the message is left to a later summary, which keeps a flood of bad
// input from flooding the log.
bool NetworkManager::CountRejection(ConnectionId connection) {
    RejectionCounter* counter = RejectionsOf(connection);
    if (!counter) return true;  // not peer input (the host's own): always worth a line
    const bool describe = counter->Count(LocalTime(), config_.RejectedInput);
    // Only a server drops peers over this; a client just counts and logs what it rejects from its
    // server.
    if (isServer_ && counter->OverLimit(config_.RejectedInput)) overLimit_ = true;
    if (!describe) summariesPending_ = true;
    return describe;
}

std::string NetworkManager::DescribeSource(ConnectionId connection) {
    if (!isServer_) return "the server";
    const PeerTable::Peer* peer = peers_.FindByConnection(connection);
    if (peer && peer->approved()) return "client " + std::to_string(peer->clientId);
    return "connection " + std::to_string(connection);
}

void NetworkManager::DescribeRejection(ConnectionId connection, std::string text) {
    log().Warning("NetworkManager: rejected from " + DescribeSource(connection) + ": " + text);
}

void NetworkManager::WriteRejectionSummaries() {
    if (!summariesPending_) return;  // the common case: no connection has rejections to report
    // Cleared first and then rebuilt by the loop below. If one peer still holds 3 unreported
    // rejections whose summary is not due, the flag turns true again and the next frame looks once
    // more.
    summariesPending_ = false;
    const double now = LocalTime();
    const RejectionLimits& limits = config_.RejectedInput;
    auto summarise = [&](ConnectionId connection, RejectionCounter& counter) {
        if (const uint64_t count = counter.TakeDueSummary(now, limits))
            log().Warning("NetworkManager: rejected " + std::to_string(count) + " more messages from " +
                          DescribeSource(connection) + " (" + std::to_string(counter.total()) +
                          " since it connected)");
        summariesPending_ = summariesPending_ || counter.HasUnreported();
    };
    if (isServer_)
        peers_.ForEach([&](PeerTable::Peer& peer) { summarise(peer.connection, peer.rejections); });
    else if (serverConnection_ != 0)
        summarise(serverConnection_, serverRejections_);
}

void NetworkManager::DropOverLimitPeers() {
    if (!overLimit_) return;
    overLimit_ = false;
    const RejectionLimits& limits = config_.RejectedInput;
    // Connections are collected first because dropping a client changes peer state and raises
    // callbacks, which must not happen while the table is being walked. Peers already in Dropping
    // are skipped so that they are not refused twice.
    std::vector<ConnectionId> over;
    peers_.ForEach([&](PeerTable::Peer& peer) {
        if (peer.state != PeerTable::State::Dropping && peer.rejections.OverLimit(limits))
            over.push_back(peer.connection);
    });
    for (ConnectionId connection : over) {
        // Looked up again for each entry, since a handler run for an earlier one may have removed
        // this peer or stopped the session.
        PeerTable::Peer* peer = peers_.FindByConnection(connection);
        if (!peer || !isListening_) continue;
        log().Warning("NetworkManager: " + DescribeSource(connection) + " sent " +
                      std::to_string(peer->rejections.inWindow()) + " rejected messages within " +
                      std::to_string(int(limits.window)) + " seconds; disconnected");
        // An approved client has an id, objects and peers that know of it, so it takes the full
        // removal path. An unapproved connection has none of these and only needs refusing.
        if (peer->approved())
            DisconnectClient(peer->clientId, kTooManyRejections);
        else
            peers_.Refuse(*peer, kTooManyRejections);
    }
}

// ---------------------------------------------------------------- server: peers

void NetworkManager::SpawnPlacedObjects() {
    // Works in two passes: the objects are prepared together, then each spawn is finished.
    // Finishing one may destroy or despawn another, hence the references and the IsSpawned check.
    std::vector<engine::Ref<NetworkObject>> placed;
    spawnManager_->PrepareSceneObjects(nullptr, placed);
    for (auto& ref : placed)
        if (NetworkObject* o = ref.Get(); o && o->IsSpawned()) spawnManager_->FinishSpawn(*o);
}

void NetworkManager::SendPendingSynchronizations() {
    // A scene change asked for this frame goes first; the client then syncs into the new scene.
    if (app().sceneManager().IsLoadPending()) return;
    peers_.ForEachAwaitingSynchronization([&](PeerTable::Peer& peer) {
        Writer& w = Scratch();
        sceneManager_->WriteSynchronize(w, peer.clientId);
        SendToConnection(peer.connection, Channel::Reliable, MessageKind::Synchronize, w.Data());
        // Takes the peer out of the awaiting set, so the next frame does not send the
        // synchronization again. When a pending load made this method return early, peers keep
        // waiting and are served in a later frame.
        peer.state = PeerTable::State::Synchronizing;
    });
}

void NetworkManager::OnClientSynchronized(ClientId clientId) {
    PeerTable::Peer* peer = peers_.FindByClient(clientId);
    if (!peer) return;
    // Set before the callback, so a handler that disconnects this client at once still gets the
    // matching disconnect notice.
    peer->state = PeerTable::State::Connected;
    OnClientConnectedCallback.Raise(clientId);
    // The handler may have stopped the session or removed the client.
    if (!isListening_ || !peers_.FindByClient(clientId)) return;
    sceneManager_->OnClientSynchronized(clientId);
}

void NetworkManager::OnClientTransportDisconnected(ConnectionId connection) {
    PeerTable::Peer removed;
    if (!peers_.Remove(connection, removed)) return;
    batcher_.Discard(connection);  // nothing more can reach it; keep the batcher's list short
    // A connection that was never approved leaves without notice. A client lost while still
    // synchronizing is cleaned up, but OnClientDisconnectCallback is not raised, because its
    // connected callback never was.
    if (removed.approved()) RemoveClient(removed.clientId, removed.state == PeerTable::State::Connected);
}

void NetworkManager::DisconnectClient(ClientId clientId, const std::string& reason) {
    if (!isServer_) {
        log().Warning("NetworkManager: only the server disconnects clients");
        return;
    }
    if (clientId == state_.localClientId && isClient_) {
        log().Warning("NetworkManager: the host cannot disconnect its own client; use Shutdown");
        return;
    }
    PeerTable::Peer* peer = peers_.FindByClient(clientId);
    if (!peer) return;
    // Read before Refuse, which may change the state that decides whether the disconnect callback
    // is raised.
    const bool wasConnected = peer->state == PeerTable::State::Connected;
    peers_.Refuse(*peer, reason);
    RemoveClient(clientId, wasConnected);
}

void NetworkManager::RemoveClient(ClientId clientId, bool notify) {
    // The id goes first, so IsConnected is already false while the spawn and scene managers clean
    // up and when the callback runs.
    std::erase(state_.connectedClientsIds, clientId);
    spawnManager_->OnClientLeft(clientId);
    sceneManager_->OnClientLeft(clientId);
    // Taken only after the two OnClientLeft calls, which may use the shared scratch buffer
    // themselves.
    Writer& w = Scratch();
    w.WriteVarUInt(clientId);
    peers_.SendToApproved(MessageKind::PeerLeft, w.Data(), clientId);
    if (notify) OnClientDisconnectCallback.Raise(clientId);
}

// ---------------------------------------------------------------- client: handshake

void NetworkManager::OnServerTransportConnected() {
    // Must be stored before the request is sent: SendToServer and the rejection counter rely on
    // it, and SendToConnection drops messages for connection 0.
    serverConnection_ = transport_->ServerConnectionId();
    Writer& w = Scratch();
    w.WriteVarUInt(kProtocolVersion);
    WriteClock(w, LocalTime());
    // The connection data is prefixed with its length, so 3 bytes travel as the number 3 followed
    // by those bytes; empty data is just a 0.
    w.WriteVarUInt(config_.ConnectionData.size());
    w.WriteBytes(config_.ConnectionData);
    SendToConnection(serverConnection_, Channel::Reliable, MessageKind::ConnectionRequest, w.Data());
}

void NetworkManager::CompleteSynchronization() {
    // Makes repeated calls harmless: the server is told once and the connected callback is raised
    // once per session.
    if (isConnectedClient_) return;
    isConnectedClient_ = true;
    // Queued before the callback is raised, so it is ahead of anything a handler sends from there.
    SendToServer(Channel::Reliable, MessageKind::SynchronizeComplete, {});
    OnClientConnectedCallback.Raise(state_.localClientId);
}

}  // namespace net
