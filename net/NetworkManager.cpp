#include "net/NetworkManager.h"

#include <algorithm>
#include <bit>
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
#include "net/SpawnManager.h"

namespace net {

namespace {

void WriteDouble(Writer& w, double v) {
    w.WriteUInt64LE(std::bit_cast<uint64_t>(v));
}
bool ReadDouble(Reader& r, double& v) {
    uint64_t bits;
    if (!r.ReadUInt64LE(bits)) return false;
    v = std::bit_cast<double>(bits);
    return std::isfinite(v);
}

// Messages that do not depend on the scene, handled even while a client waits for a scene load.
bool BypassesPause(uint8_t kind) {
    switch (MessageKind(kind)) {
        case MessageKind::DisconnectReason:
        case MessageKind::TimeSyncResponse:
        case MessageKind::PeerJoined:
        case MessageKind::PeerLeft:
            return true;
        default:
            return false;
    }
}

constexpr size_t kMaxReasonBytes = 4096;
constexpr size_t kMaxConnectionPayload = 64 * 1024;

}  // namespace

NetworkManager::NetworkManager()
    : spawnManager_(std::make_unique<SpawnManager>(*this)),
      rpcDispatcher_(std::make_unique<RpcDispatcher>(*this)),
      sceneManager_(std::make_unique<NetworkSceneManager>(*this)),
      time_(std::make_unique<NetworkTime>()) {}

NetworkManager::~NetworkManager() = default;

NetworkManager* NetworkManager::Singleton() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    NetworkSystem* system = app->FindSystem<NetworkSystem>();
    return system ? system->manager() : nullptr;
}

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

double NetworkManager::LocalTime() const {
    return app().time().realtimeSinceStartup;
}

double NetworkManager::ServerTime() const {
    return time_->ServerTime(LocalTime());
}

void NetworkManager::SetTransport(std::unique_ptr<Transport> transport) {
    if (isListening_) {
        log().Warning("NetworkManager: the transport cannot change while a session runs");
        return;
    }
    transport_ = std::move(transport);
}

void NetworkManager::SetTransportSettings(const TransportSettings& settings) {
    transportSettings_ = settings;
    batcher_.SetMaxPayload(settings.maxPayloadSize);
    if (transport_) transport_->SetSettings(settings);
}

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
    transport_->SetSettings(transportSettings_);
    batcher_.SetMaxPayload(transportSettings_.maxPayloadSize);
    bool ok = server ? transport_->StartServer() : transport_->StartClient();
    if (!ok) {
        log().Error(server ? "NetworkManager: the transport could not start listening"
                           : "NetworkManager: the transport could not start connecting");
        transport_->Shutdown();
    }
    return ok;
}

void NetworkManager::BeginSession() {
    NetworkSystem::Of(app()).ClassifyPending();
    spawnManager_->Reset();
    sceneManager_->Reset();
    batcher_.DiscardAll();
    peers_.clear();
    heldInbound_.clear();
    receivePaused_ = false;
    connectedClientsIds_.clear();
    disconnectReason_.clear();
    localClientId_ = 0;
    nextClientId_ = 1;
    serverConnection_ = 0;
    approved_ = false;
    isConnectedClient_ = false;
    tickAccumulator_ = 0;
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
        StopSession(false);
        return false;
    }
    connectedClientsIds_.push_back(ServerClientId);
    SpawnPlacedObjects();
    if (response.CreatePlayerObject) SpawnPlayerObjectFor(ServerClientId, response);
    OnServerStarted.Raise();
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

void NetworkManager::StopSession(bool lostServer) {
    if (!isListening_ || stopping_) return;
    stopping_ = true;
    const bool wasServer = isServer_;
    const bool wasClient = isClient_;
    const bool wasHost = IsHost();
    const ClientId ownId = localClientId_;
    // Whatever this frame queued is discarded; the transport closes every connection promptly.
    batcher_.DiscardAll();
    if (transport_) transport_->Shutdown();
    spawnManager_->DespawnAllLocal();
    spawnManager_->Reset();
    sceneManager_->Reset();
    time_->Reset();
    peers_.clear();
    heldInbound_.clear();
    receivePaused_ = false;
    connectedClientsIds_.clear();
    isServer_ = isClient_ = isListening_ = isConnectedClient_ = approved_ = false;
    serverConnection_ = 0;
    stopping_ = false;
    if (lostServer) OnClientDisconnectCallback.Raise(ownId);
    if (wasClient) OnClientStopped.Raise(wasHost);
    if (wasServer) OnServerStopped.Raise(wasHost);
}

// ---------------------------------------------------------------- peers

NetworkManager::Peer* NetworkManager::FindPeerByConnection(ConnectionId connection) {
    for (Peer& p : peers_)
        if (p.connection == connection) return &p;
    return nullptr;
}

NetworkManager::Peer* NetworkManager::FindPeerByClient(ClientId clientId) {
    for (Peer& p : peers_)
        if (p.clientId == clientId && p.state >= PeerState::Approved && p.state != PeerState::Dropping)
            return &p;
    return nullptr;
}

const NetworkManager::Peer* NetworkManager::FindPeerByClient(ClientId clientId) const {
    return const_cast<NetworkManager*>(this)->FindPeerByClient(clientId);
}

bool NetworkManager::IsConnected(ClientId id) const {
    return std::find(connectedClientsIds_.begin(), connectedClientsIds_.end(), id) !=
           connectedClientsIds_.end();
}

bool NetworkManager::IsApprovedClient(ClientId clientId) const {
    if (isServer_ && clientId == localClientId_ && isClient_) return true;
    return FindPeerByClient(clientId) != nullptr;
}

ConnectionId NetworkManager::ConnectionOf(ClientId clientId) const {
    const Peer* p = FindPeerByClient(clientId);
    return p ? p->connection : 0;
}

NetworkObject* NetworkManager::GetPlayerObject(ClientId clientId) const {
    return spawnManager_->PlayerObject(clientId);
}

ConnectionApprovalResponse* NetworkManager::PendingApproval(ClientId clientId) {
    for (Peer& p : peers_)
        if (p.clientId == clientId && p.state == PeerState::PendingApproval && p.pending)
            return p.pending.get();
    return nullptr;
}

// ---------------------------------------------------------------- sending

Writer& NetworkManager::Scratch() {
    scratch_.Clear();
    return scratch_;
}

Writer& NetworkManager::ChangeScratch(bool clear) {
    if (clear) changeScratch_.Clear();
    return changeScratch_;
}

void NetworkManager::SendToConnection(ConnectionId connection, Channel channel, MessageKind kind,
                                      std::span<const uint8_t> body) {
    if (!isListening_ || stopping_ || connection == 0) return;
    if (!batcher_.Append(connection, channel, kind, body))
        log().Error("NetworkManager: a " + std::string(MessageKindName(uint8_t(kind))) + " message of " +
                    std::to_string(body.size()) + " bytes exceeds the maximum payload size; dropped");
}

void NetworkManager::SendToClient(ClientId clientId, Channel channel, MessageKind kind,
                                  std::span<const uint8_t> body) {
    if (!isServer_) return;
    SendToConnection(ConnectionOf(clientId), channel, kind, body);
}

void NetworkManager::SendToServer(Channel channel, MessageKind kind, std::span<const uint8_t> body) {
    if (isServer_ || !isClient_) return;
    SendToConnection(serverConnection_, channel, kind, body);
}

void NetworkManager::SendToApprovedPeers(MessageKind kind, std::span<const uint8_t> body, ClientId except) {
    // Also peers approved but not yet synchronising: their id list went out with their approval, so
    // later joins and departures must follow it or their list stays short.
    for (const Peer& peer : peers_)
        if (peer.state >= PeerState::Approved && peer.state != PeerState::Dropping && peer.clientId != except)
            SendToConnection(peer.connection, Channel::Reliable, kind, body);
}

void NetworkManager::FlushOutgoing() {
    if (!isListening_ || !transport_) return;
    batcher_.Flush(*transport_);
    transport_->Flush();
    // Refused and kicked clients go once their reason is out.
    for (size_t i = 0; i < peers_.size();) {
        if (peers_[i].state == PeerState::Dropping) {
            transport_->DisconnectRemote(peers_[i].connection);
            peers_.erase(peers_.begin() + ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------- frame

void NetworkManager::OnBeginFrame() {
    if (!isListening_) return;
    PollTransport();
    if (!isListening_) return;
    const double now = LocalTime();
    if (isServer_) {
        CheckPendingApprovals();
        CheckConnectionTimeouts();
        sceneManager_->CheckTimeout(now);
    } else if (approved_ && time_->Update(now, app().time().unscaledDeltaTime)) {
        Writer& w = Scratch();
        WriteDouble(w, now);
        SendToServer(Channel::Reliable, MessageKind::TimeSyncRequest, w.Data());
    }
    spawnManager_->DropExpiredHeld(now);
}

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

void NetworkManager::HandleTransportEvent(TransportEvent& event) {
    switch (event.type) {
        case TransportEventType::Connected:
            if (isServer_) {
                Peer peer;
                peer.connection = event.connection;
                peer.connectedAt = LocalTime();
                peers_.push_back(std::move(peer));
            } else {
                OnServerTransportConnected();
            }
            break;
        case TransportEventType::Disconnected:
            if (isServer_)
                OnClientTransportDisconnected(event.connection);
            else
                StopSession(true);
            break;
        case TransportEventType::Data:
            HandlePayload(event.connection, event.channel, event.payload);
            break;
        case TransportEventType::TransportFailure:
            if (event.connection != 0) {
                log().Error("NetworkManager: the transport refused a message for connection " +
                            std::to_string(event.connection));
                break;
            }
            log().Error("NetworkManager: transport failure");
            OnTransportFailure.Raise();
            Shutdown();
            break;
    }
}

void NetworkManager::HandlePayload(ConnectionId connection, Channel channel,
                                   std::span<const uint8_t> payload) {
    MessageFrameReader frames(payload);
    uint8_t kind = 0;
    std::span<const uint8_t> body;
    while (isListening_ && frames.Next(kind, body)) {
        if (receivePaused_ && !BypassesPause(kind)) {
            heldInbound_.push_back(
                {connection, channel, kind, std::vector<uint8_t>(body.begin(), body.end())});
            continue;
        }
        Dispatch(connection, channel, kind, body);
    }
    if (frames.Failed())
        log().Warning("NetworkManager: a payload from connection " + std::to_string(connection) +
                      " has a broken message frame; the rest of it is dropped");
}

void NetworkManager::ResumeReceiving() {
    receivePaused_ = false;
    size_t done = 0;
    while (done < heldInbound_.size() && !receivePaused_ && isListening_) {
        HeldInbound message = std::move(heldInbound_[done++]);
        Dispatch(message.connection, message.channel, message.kind, message.body);
    }
    if (!isListening_) return;  // shut down meanwhile: the queue is gone already
    heldInbound_.erase(heldInbound_.begin(), heldInbound_.begin() + ptrdiff_t(done));
}

void NetworkManager::Dispatch(ConnectionId connection, Channel /*channel*/, uint8_t kind,
                              std::span<const uint8_t> body) {
    if (kind == 0 || kind > kLastMessageKind) {
        log().Warning("NetworkManager: dropped a message of unknown kind " + std::to_string(kind));
        return;
    }
    Reader reader(body);
    bool ok;
    ClientId sender = ServerClientId;
    if (isServer_) {
        Peer* peer = FindPeerByConnection(connection);
        if (!peer || peer->state == PeerState::Dropping) return;
        sender = peer->clientId;
        ok = DispatchServer(*peer, MessageKind(kind), reader, body);
    } else {
        ok = DispatchClient(MessageKind(kind), reader, body);
    }
    if (!ok)
        log().Warning("NetworkManager: dropped a malformed " + std::string(MessageKindName(kind)) +
                      " message from " +
                      (isServer_ ? "client " + std::to_string(sender) : std::string("the server")));
}

bool NetworkManager::DispatchServer(Peer& peer, MessageKind kind, Reader& reader,
                                    std::span<const uint8_t> body) {
    if (kind == MessageKind::ConnectionRequest) {
        if (peer.state != PeerState::AwaitingRequest) {
            log().Warning("NetworkManager: a second connection request on connection " +
                          std::to_string(peer.connection) + " was ignored");
            return true;
        }
        return OnConnectionRequest(peer, reader);
    }
    if (peer.state < PeerState::Approved) {
        log().Warning("NetworkManager: a " + std::string(MessageKindName(uint8_t(kind))) +
                      " message before approval on connection " + std::to_string(peer.connection) +
                      " was dropped");
        return true;
    }
    const ClientId sender = peer.clientId;
    switch (kind) {
        case MessageKind::SynchronizeComplete:
            if (peer.state != PeerState::Synchronizing || !reader.AtEnd()) return false;
            OnClientSynchronized(sender);
            return true;
        case MessageKind::SceneLoadComplete:
            return sceneManager_->OnLoadCompleteMessage(sender, reader);
        case MessageKind::VariableDelta:
            return spawnManager_->OnVariableDelta(sender, body);
        case MessageKind::RemoteCall:
            return rpcDispatcher_->OnRemoteCall(sender, body);
        case MessageKind::BehaviourState:
            return spawnManager_->OnBehaviourState(sender, body);
        case MessageKind::TimeSyncRequest: {
            double sentAt = 0;
            if (!ReadDouble(reader, sentAt) || !reader.AtEnd()) return false;
            Writer& w = Scratch();
            WriteDouble(w, sentAt);
            WriteDouble(w, ServerTime());
            SendToClient(sender, Channel::Reliable, MessageKind::TimeSyncResponse, w.Data());
            return true;
        }
        default:
            log().Warning("NetworkManager: client " + std::to_string(sender) + " sent a server message (" +
                          std::string(MessageKindName(uint8_t(kind))) + "); dropped");
            return true;
    }
}

bool NetworkManager::DispatchClient(MessageKind kind, Reader& reader, std::span<const uint8_t> body) {
    if (kind != MessageKind::ConnectionApproved && kind != MessageKind::DisconnectReason && !approved_) {
        log().Warning("NetworkManager: a " + std::string(MessageKindName(uint8_t(kind))) +
                      " message before approval was dropped");
        return true;
    }
    switch (kind) {
        case MessageKind::ConnectionApproved:
            return OnApproved(reader);
        case MessageKind::DisconnectReason:
            return OnDisconnectReason(reader);
        case MessageKind::Synchronize:
            return sceneManager_->OnSynchronizeMessage(body);
        case MessageKind::SceneLoad:
            return sceneManager_->OnSceneLoadMessage(body);
        case MessageKind::SceneLoadEventDone:
            return sceneManager_->OnEventDoneMessage(reader);
        case MessageKind::Spawn:
            return spawnManager_->ReadSpawnRecord(reader) && reader.AtEnd();
        case MessageKind::Despawn:
            return spawnManager_->OnDespawnMessage(reader);
        case MessageKind::OwnershipChange:
            return spawnManager_->OnOwnershipMessage(reader);
        case MessageKind::VariableDelta:
            return spawnManager_->OnVariableDelta(ServerClientId, body);
        case MessageKind::RemoteCall:
            return rpcDispatcher_->OnRemoteCall(ServerClientId, body);
        case MessageKind::BehaviourState:
            return spawnManager_->OnBehaviourState(ServerClientId, body);
        case MessageKind::TimeSyncResponse: {
            double sentAt = 0, serverTime = 0;
            if (!ReadDouble(reader, sentAt) || !ReadDouble(reader, serverTime) || !reader.AtEnd())
                return false;
            time_->AddSample(sentAt, serverTime, LocalTime());
            return true;
        }
        case MessageKind::PeerJoined:
        case MessageKind::PeerLeft: {
            ClientId id = 0;
            if (!reader.ReadVarUInt(id) || !reader.AtEnd()) return false;
            if (kind == MessageKind::PeerLeft)
                std::erase(connectedClientsIds_, id);
            else if (!IsConnected(id))
                connectedClientsIds_.push_back(id);
            return true;
        }
        default:
            log().Warning("NetworkManager: the server sent a client message (" +
                          std::string(MessageKindName(uint8_t(kind))) + "); dropped");
            return true;
    }
}

// ---------------------------------------------------------------- server: handshake

bool NetworkManager::OnConnectionRequest(Peer& peer, Reader& reader) {
    uint32_t version = 0;
    double clientTime = 0;
    uint64_t length = 0;
    std::span<const uint8_t> payload;
    if (!reader.ReadVarUInt(version) || !ReadDouble(reader, clientTime) || !reader.ReadVarUInt(length) ||
        length > kMaxConnectionPayload || !reader.ReadBytes(size_t(length), payload) || !reader.AtEnd())
        return false;
    // Every request takes a fresh id, refused ones included: ids are never handed out twice.
    peer.clientId = nextClientId_++;
    peer.requestClientTime = clientTime;
    if (version != kProtocolVersion) {
        log().Warning("NetworkManager: client " + std::to_string(peer.clientId) +
                      " speaks protocol version " + std::to_string(version) + "; refused");
        SendDisconnectReason(peer, "Incompatible game version");
        return true;
    }
    Decide(peer.connection, peer.clientId, std::vector<uint8_t>(payload.begin(), payload.end()));
    return true;
}

void NetworkManager::Decide(ConnectionId connection, ClientId clientId, const std::vector<uint8_t>& payload) {
    auto response = std::make_unique<ConnectionApprovalResponse>();
    response->Approved = true;
    if (config_.ConnectionApproval && ConnectionApprovalCallback) {
        response->Approved = false;
        ConnectionApprovalRequest request{clientId, payload};
        ConnectionApprovalCallback(request, *response);
    }
    Peer* peer = FindPeerByConnection(connection);
    if (!peer || !isListening_) return;  // gone while the callback ran
    if (response->Pending) {
        peer->state = PeerState::PendingApproval;
        peer->pending = std::move(response);
        return;
    }
    ApplyApproval(connection, *response, true);
}

void NetworkManager::ApplyApproval(ConnectionId connection, const ConnectionApprovalResponse& response,
                                   bool immediate) {
    Peer* peer = FindPeerByConnection(connection);
    if (!peer) return;
    if (!response.Approved) {
        log().Info("NetworkManager: client " + std::to_string(peer->clientId) +
                   " refused: " + response.Reason);
        SendDisconnectReason(*peer, response.Reason);
        return;
    }
    const ClientId id = peer->clientId;
    peer->state = PeerState::Approved;
    connectedClientsIds_.push_back(id);
    Writer& w = Scratch();
    w.WriteVarUInt(id);
    // The request's clock echo makes the client's first clock sample; a decision that waited would
    // make a poor one.
    w.WriteBool(immediate);
    WriteDouble(w, peer->requestClientTime);
    WriteDouble(w, ServerTime());
    w.WriteVarUInt(connectedClientsIds_.size());
    for (ClientId c : connectedClientsIds_) w.WriteVarUInt(c);
    SendToConnection(connection, Channel::Reliable, MessageKind::ConnectionApproved, w.Data());
    Writer& joined = Scratch();
    joined.WriteVarUInt(id);
    SendToApprovedPeers(MessageKind::PeerJoined, joined.Data(), id);
    if (response.CreatePlayerObject) SpawnPlayerObjectFor(id, response);
}

void NetworkManager::SpawnPlacedObjects() {
    std::vector<engine::Ref<NetworkObject>> placed;
    spawnManager_->PrepareSceneObjects(nullptr, placed);
    for (auto& ref : placed)
        if (NetworkObject* o = ref.Get(); o && o->IsSpawned()) spawnManager_->FinishSpawn(*o);
}

void NetworkManager::SpawnPlayerObjectFor(ClientId clientId, const ConnectionApprovalResponse& response) {
    if (config_.PlayerPrefab.empty() || !app().HasTemplate(config_.PlayerPrefab)) {
        log().Warning("NetworkManager: a player object was asked for but no player template is set");
        return;
    }
    engine::GameObject& object =
        app().Instantiate(config_.PlayerPrefab, response.Position.value_or(engine::Vector3{}),
                          response.Rotation.value_or(engine::Quaternion::identity()));
    auto* networkObject = object.GetComponent<NetworkObject>();
    if (!networkObject || networkObject->SpawnAsPlayerObject(clientId, false) != SpawnResult::Ok) {
        log().Warning("NetworkManager: the player template could not be spawned for client " +
                      std::to_string(clientId));
        app().Destroy(object);
    }
}

void NetworkManager::SendDisconnectReason(Peer& peer, const std::string& reason) {
    Writer& w = Scratch();
    w.WriteVarUInt(peer.clientId);
    w.WriteString(reason.size() > kMaxReasonBytes ? reason.substr(0, kMaxReasonBytes) : reason);
    SendToConnection(peer.connection, Channel::Reliable, MessageKind::DisconnectReason, w.Data());
    peer.state = PeerState::Dropping;
    peer.pending.reset();
}

void NetworkManager::CheckPendingApprovals() {
    for (size_t i = 0; i < peers_.size(); ++i) {
        Peer& peer = peers_[i];
        if (peer.state != PeerState::PendingApproval || !peer.pending || peer.pending->Pending) continue;
        auto response = std::move(peer.pending);
        ApplyApproval(peer.connection, *response, false);
        if (!isListening_) return;
    }
}

void NetworkManager::CheckConnectionTimeouts() {
    const double now = LocalTime();
    for (Peer& peer : peers_) {
        if (peer.state != PeerState::AwaitingRequest && peer.state != PeerState::PendingApproval) continue;
        if (now - peer.connectedAt < config_.ClientConnectionBufferTimeout) continue;
        log().Warning("NetworkManager: connection " + std::to_string(peer.connection) +
                      " was not approved in time; dropped");
        SendDisconnectReason(peer, "Connection timed out");
    }
}

void NetworkManager::SendPendingSynchronizations() {
    // A scene change asked for this frame goes first; the client then syncs into the new scene.
    if (app().sceneManager().IsLoadPending()) return;
    for (size_t i = 0; i < peers_.size(); ++i) {
        if (peers_[i].state != PeerState::Approved) continue;
        const ClientId id = peers_[i].clientId;
        Writer& w = Scratch();
        sceneManager_->WriteSynchronize(w, id);
        SendToClient(id, Channel::Reliable, MessageKind::Synchronize, w.Data());
        peers_[i].state = PeerState::Synchronizing;
    }
}

void NetworkManager::OnClientSynchronized(ClientId clientId) {
    Peer* peer = FindPeerByClient(clientId);
    if (!peer) return;
    peer->state = PeerState::Connected;
    OnClientConnectedCallback.Raise(clientId);
    if (!isListening_ || !FindPeerByClient(clientId)) return;
    sceneManager_->OnClientSynchronized(clientId);
}

void NetworkManager::OnClientTransportDisconnected(ConnectionId connection) {
    Peer* peer = FindPeerByConnection(connection);
    if (!peer) return;
    const ClientId id = peer->clientId;
    const PeerState state = peer->state;
    std::erase_if(peers_, [&](const Peer& p) { return p.connection == connection; });
    batcher_.Discard(connection);  // nothing more can reach it; keep the batcher's list short
    if (state >= PeerState::Approved && state != PeerState::Dropping)
        RemoveClient(id, state == PeerState::Connected);
}

void NetworkManager::DisconnectClient(ClientId clientId, const std::string& reason) {
    if (!isServer_) {
        log().Warning("NetworkManager: only the server disconnects clients");
        return;
    }
    if (clientId == localClientId_ && isClient_) {
        log().Warning("NetworkManager: the host cannot disconnect its own client; use Shutdown");
        return;
    }
    Peer* peer = FindPeerByClient(clientId);
    if (!peer) return;
    const bool wasConnected = peer->state == PeerState::Connected;
    SendDisconnectReason(*peer, reason);
    RemoveClient(clientId, wasConnected);
}

void NetworkManager::RemoveClient(ClientId clientId, bool notify) {
    std::erase(connectedClientsIds_, clientId);
    spawnManager_->OnClientLeft(clientId);
    sceneManager_->OnClientLeft(clientId);
    Writer& w = Scratch();
    w.WriteVarUInt(clientId);
    SendToApprovedPeers(MessageKind::PeerLeft, w.Data(), clientId);
    if (notify) OnClientDisconnectCallback.Raise(clientId);
}

// ---------------------------------------------------------------- client: handshake

void NetworkManager::OnServerTransportConnected() {
    serverConnection_ = transport_->ServerConnectionId();
    Writer& w = Scratch();
    w.WriteVarUInt(kProtocolVersion);
    WriteDouble(w, LocalTime());
    w.WriteVarUInt(config_.ConnectionData.size());
    w.WriteBytes(config_.ConnectionData);
    SendToConnection(serverConnection_, Channel::Reliable, MessageKind::ConnectionRequest, w.Data());
}

bool NetworkManager::OnApproved(Reader& reader) {
    ClientId id = 0;
    bool sample = false;
    double sentAt = 0, serverTime = 0;
    uint64_t count = 0;
    if (approved_ || !reader.ReadVarUInt(id) || !reader.ReadBool(sample) || !ReadDouble(reader, sentAt) ||
        !ReadDouble(reader, serverTime) || !reader.ReadVarUInt(count) || count > reader.Remaining())
        return false;
    std::vector<ClientId> ids(static_cast<size_t>(count));
    for (ClientId& c : ids)
        if (!reader.ReadVarUInt(c)) return false;
    if (!reader.AtEnd()) return false;
    approved_ = true;
    localClientId_ = id;
    connectedClientsIds_ = std::move(ids);
    if (sample) time_->AddSample(sentAt, serverTime, LocalTime());
    return true;
}

bool NetworkManager::OnDisconnectReason(Reader& reader) {
    ClientId id = 0;
    std::string reason;
    if (!reader.ReadVarUInt(id) || !reader.ReadString(reason, kMaxReasonBytes) || !reader.AtEnd())
        return false;
    if (!approved_) localClientId_ = id;  // a refused client learns the id it was given
    disconnectReason_ = std::move(reason);
    return true;
}

void NetworkManager::CompleteSynchronization() {
    if (isConnectedClient_) return;
    isConnectedClient_ = true;
    SendToServer(Channel::Reliable, MessageKind::SynchronizeComplete, {});
    OnClientConnectedCallback.Raise(localClientId_);
}

}  // namespace net
