#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "net/MessageBatcher.h"
#include "net/MessageKind.h"
#include "net/NetTypes.h"
#include "net/Transport.h"
#include "net/Wire.h"

namespace engine {
class Log;
class Scene;
}  // namespace engine

namespace net {

class NetworkObject;
class NetworkSceneManager;
class NetworkTime;
class RpcDispatcher;
class SpawnManager;
class NetworkVariableBase;

// What the host learns about a connecting client before admitting it.
struct ConnectionApprovalRequest {
    ClientId ClientNetworkId = 0;
    std::vector<uint8_t> Payload;  // the client's NetworkConfig::ConnectionData
};

// The host's decision. Leave Pending set to decide later: the manager applies the response once
// Pending is cleared (keep a pointer to it from NetworkManager::PendingApproval).
struct ConnectionApprovalResponse {
    bool Approved = false;
    bool CreatePlayerObject = false;  // spawn NetworkConfig::PlayerPrefab for the client
    std::string Reason;               // sent to a refused client as its DisconnectReason
    bool Pending = false;
    std::optional<engine::Vector3> Position;  // of the player object
    std::optional<engine::Quaternion> Rotation;
};

// Settings of a session, read when it starts.
struct NetworkConfig {
    // Network ticks per second: owner-authoritative state (transforms, animators) is sent at ticks.
    float TickRate = 30;
    // When false every connection is approved without asking ConnectionApprovalCallback.
    bool ConnectionApproval = true;
    // Sent by a client with its connection request (the host sees it in the approval request).
    std::vector<uint8_t> ConnectionData;
    // Template spawned as the player object of approved clients that ask for one.
    std::string PlayerPrefab;
    // Seconds a connection may take from transport connect to approval before it is dropped.
    double ClientConnectionBufferTimeout = 10;
    // Seconds the server waits for clients to finish a networked scene load.
    double LoadSceneTimeOut = 120;
    // Seconds a remote call or value change for an object that is not spawned yet is held.
    double HeldMessageTimeout = 10;
};

// The networking session of one App: host, server or client. A component on the session's manager
// object (which it keeps across scene loads); game code reaches it through Singleton().
//
// Order of notices on the host: scene-placed and persistent networked objects are spawned, then
// OnServerStarted, then OnClientConnectedCallback(0), all within StartHost. On a client the initial
// synchronisation (scene, objects, values) completes before OnClientConnectedCallback(own id). A
// refused or dropped client sees DisconnectReason() set, then OnClientDisconnectCallback(own id),
// then OnClientStopped(false). Everything runs on the App's main thread; the manager receives at the
// start of each frame and sends what the frame produced at its end.
class NetworkManager : public engine::Behaviour {
public:
    NetworkManager();
    ~NetworkManager() override;

    // The manager of the current App (the first one awoken), or null.
    static NetworkManager* Singleton();

    // The transport the session runs over; set before starting. The manager owns it.
    void SetTransport(std::unique_ptr<Transport> transport);
    Transport* GetTransport() const { return transport_.get(); }
    // Queue capacity, maximum payload and time-outs, handed to the transport (also while running).
    const TransportSettings& transportSettings() const { return transportSettings_; }
    void SetTransportSettings(const TransportSettings& settings);

    NetworkConfig& config() { return config_; }
    // Registers a template that may be spawned over the network (its id is derived from the name).
    void AddNetworkPrefab(const std::string& templateName);
    bool IsNetworkPrefab(const std::string& templateName) const;
    const std::vector<std::string>& prefabsList() const { return prefabs_; }

    // ---- roles ----
    // Each returns false (and changes nothing) when a session already runs or the transport fails.
    [[nodiscard]] bool StartHost();
    [[nodiscard]] bool StartServer();
    [[nodiscard]] bool StartClient();
    // Ends the session: unsent messages are discarded, the transport closes (peers notice promptly),
    // spawned objects are despawned, then OnClientStopped / OnServerStopped. Idempotent; a no-op when
    // nothing runs.
    void Shutdown();

    bool IsServer() const { return isServer_; }
    bool IsClient() const { return isClient_; }
    bool IsHost() const { return isServer_ && isClient_; }
    bool IsListening() const { return isListening_; }
    // True on a client once its initial synchronisation completed (on the host once started).
    bool IsConnectedClient() const { return isConnectedClient_; }
    ClientId LocalClientId() const { return localClientId_; }
    static constexpr ClientId ServerClientId = net::ServerClientId;
    // Approved clients in the order they connected (the host's own first). On a client: the ids the
    // server announced.
    const std::vector<ClientId>& ConnectedClientsIds() const { return connectedClientsIds_; }
    bool IsConnected(ClientId id) const;
    // What the server said when it refused or dropped this client; empty otherwise.
    const std::string& DisconnectReason() const { return disconnectReason_; }
    // Server: drops a client; `reason` reaches it before the close. Unknown ids are a no-op.
    void DisconnectClient(ClientId clientId, const std::string& reason = {});

    // The server's clock in seconds (the host's own, estimated by clients); never runs backwards.
    double ServerTime() const;
    NetworkTime& Time() { return *time_; }
    NetworkSceneManager& SceneManager() { return *sceneManager_; }
    SpawnManager& Spawning() { return *spawnManager_; }
    RpcDispatcher& Calls() { return *rpcDispatcher_; }
    // Bytes and payloads handed to the transport since the manager was created (diagnostics).
    uint64_t bytesSent() const { return batcher_.bytesFlushed(); }
    uint64_t payloadsSent() const { return batcher_.payloadsFlushed(); }
    // The player object spawned for a client, or null.
    NetworkObject* GetPlayerObject(ClientId clientId) const;

    // Host: invoked for every connecting client, the host's own included. Empty: approve all.
    engine::Slot<void(const ConnectionApprovalRequest&, ConnectionApprovalResponse&)>
        ConnectionApprovalCallback;
    // A response left Pending by the callback, while it is still pending (null otherwise).
    ConnectionApprovalResponse* PendingApproval(ClientId clientId);

    engine::Event<> OnServerStarted;
    engine::Event<ClientId> OnClientConnectedCallback;
    engine::Event<ClientId> OnClientDisconnectCallback;
    engine::Event<bool> OnClientStopped;  // argument: whether this peer was the host
    engine::Event<bool> OnServerStopped;  // argument: whether this peer was the host (had a client)
    engine::Event<> OnTransportFailure;

    // ---- used by the other parts of the layer ----
    // The connection of a client (0 for unknown ids and for the host's own client).
    ConnectionId ConnectionOf(ClientId clientId) const;
    // Server: clients that have received their initial synchronisation, so that they get every
    // further message (in connection order, the host's own client excluded).
    template <class F>
    void ForEachSynchronizedClient(F&& fn) const {
        for (const Peer& peer : peers_)
            if (peer.state == PeerState::Synchronizing || peer.state == PeerState::Connected)
                fn(peer.clientId);
    }
    // Queues a message for a client / for the server (dropped with an error when it exceeds the
    // maximum payload).
    void SendToClient(ClientId clientId, Channel channel, MessageKind kind, std::span<const uint8_t> body);
    void SendToServer(Channel channel, MessageKind kind, std::span<const uint8_t> body);
    // A reusable writer for composing one message body (valid until the next call).
    Writer& Scratch();
    // A second one for the part a message wraps (a value's change); `clear` false keeps its content.
    Writer& ChangeScratch(bool clear = true);
    // Whether messages from this client may be processed (it is approved).
    bool IsApprovedClient(ClientId clientId) const;
    double LocalTime() const;  // this App's unscaled clock, seconds
    engine::Log& log() const;

    // Frame hooks, called by NetworkSystem.
    void OnBeginFrame();
    void OnLateFrame();
    void OnEndFrame();
    void OnSceneUnloading(engine::Scene& scene);
    void OnSceneLoaded(engine::Scene& scene);
    // Client: stops processing received messages until ResumeReceiving (while a scene loads).
    void PauseReceiving() { receivePaused_ = true; }
    void ResumeReceiving();
    // Client: the initial synchronisation is applied: tells the server, then raises the own
    // client-connected notice.
    void CompleteSynchronization();
    // Server: a client's initial synchronisation was applied there.
    void OnClientSynchronized(ClientId clientId);
    // Version of the message set; a client of another version is refused.
    static constexpr uint32_t kProtocolVersion = 1;

    void Awake() override;
    void OnDestroy() override;

private:
    enum class PeerState {
        AwaitingRequest,  // transport connected, no request yet
        PendingApproval,  // the approval callback left its response pending
        Approved,         // approved; its synchronisation goes out at the end of the frame
        Synchronizing,    // synchronisation sent, not yet applied by the client
        Connected,        // the client finished its synchronisation
        Dropping,         // refused or kicked: closed after the next flush
    };
    struct Peer {
        ConnectionId connection = 0;
        ClientId clientId = 0;
        PeerState state = PeerState::AwaitingRequest;
        double connectedAt = 0;
        double requestClientTime = 0;
        std::unique_ptr<ConnectionApprovalResponse> pending;
    };
    struct HeldInbound {
        ConnectionId connection;
        Channel channel;
        uint8_t kind;
        std::vector<uint8_t> body;
    };

    bool StartTransport(bool server);
    void BeginSession();
    void StopSession(bool lostServer);
    void PollTransport();
    void HandleTransportEvent(TransportEvent& event);
    void HandlePayload(ConnectionId connection, Channel channel, std::span<const uint8_t> payload);
    void Dispatch(ConnectionId connection, Channel channel, uint8_t kind, std::span<const uint8_t> body);
    bool DispatchServer(Peer& peer, MessageKind kind, Reader& reader, std::span<const uint8_t> body);
    bool DispatchClient(MessageKind kind, Reader& reader, std::span<const uint8_t> body);
    // Server side of the connection handshake.
    bool OnConnectionRequest(Peer& peer, Reader& reader);
    void Decide(ConnectionId connection, ClientId clientId, const std::vector<uint8_t>& payload);
    void ApplyApproval(ConnectionId connection, const ConnectionApprovalResponse& response, bool immediate);
    void SendDisconnectReason(Peer& peer, const std::string& reason);
    void OnClientTransportDisconnected(ConnectionId connection);
    void RemoveClient(ClientId clientId, bool notify);
    void SpawnPlayerObjectFor(ClientId clientId, const ConnectionApprovalResponse& response);
    // Server start: every scene-placed object (active and persistent scenes) is spawned.
    void SpawnPlacedObjects();
    void CheckPendingApprovals();
    void CheckConnectionTimeouts();
    void SendPendingSynchronizations();
    void SendToConnection(ConnectionId connection, Channel channel, MessageKind kind,
                          std::span<const uint8_t> body);
    void FlushOutgoing();
    // Server: a membership message to every approved client but `except`.
    void SendToApprovedPeers(MessageKind kind, std::span<const uint8_t> body, ClientId except);
    // Client side.
    void OnServerTransportConnected();
    bool OnApproved(Reader& reader);
    bool OnDisconnectReason(Reader& reader);
    Peer* FindPeerByConnection(ConnectionId connection);
    Peer* FindPeerByClient(ClientId clientId);
    const Peer* FindPeerByClient(ClientId clientId) const;

    std::unique_ptr<Transport> transport_;
    TransportSettings transportSettings_;
    NetworkConfig config_;
    std::vector<std::string> prefabs_;

    bool isServer_ = false;
    bool isClient_ = false;
    bool isListening_ = false;
    bool isConnectedClient_ = false;
    bool stopping_ = false;
    ClientId localClientId_ = 0;
    ClientId nextClientId_ = 1;
    std::string disconnectReason_;
    std::vector<ClientId> connectedClientsIds_;
    std::vector<Peer> peers_;  // server: every transport connection, in connection order
    ConnectionId serverConnection_ = 0;
    bool approved_ = false;  // client: the server accepted it
    double tickAccumulator_ = 0;

    MessageBatcher batcher_;
    Writer scratch_;
    Writer changeScratch_;
    bool receivePaused_ = false;
    std::vector<HeldInbound> heldInbound_;
    TransportEvent event_;

    std::unique_ptr<SpawnManager> spawnManager_;
    std::unique_ptr<RpcDispatcher> rpcDispatcher_;
    std::unique_ptr<NetworkSceneManager> sceneManager_;
    std::unique_ptr<NetworkTime> time_;
};

}  // namespace net
