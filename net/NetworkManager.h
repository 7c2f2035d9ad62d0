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
#include "net/MessageRouter.h"
#include "net/NetTypes.h"
#include "net/PeerTable.h"
#include "net/SessionContext.h"
#include "net/TransformQuantization.h"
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
    // The box of the scene's play area in which owner transform positions travel quantised (see
    // TransformQuantization.h for the precision); it must be the same on every peer. Positions
    // outside it are sent in full.
    PositionRange TransformPositionRange;
    // When false every connection is approved without asking ConnectionApprovalCallback.
    bool ConnectionApproval = true;
    // Sent by a client with its connection request (the host sees it in the approval request).
    std::vector<uint8_t> ConnectionData;
    // Template spawned as the player object of approved clients that ask for one.
    std::string PlayerPrefab;
    // Seconds a connection may take from transport connect to approval before it is dropped.
    double ClientConnectionBufferTimeout = 10;
    // Seconds a connection may stay silent after the transport connect: one that sends no connection
    // request by then is dropped, so idle connections cannot hold the transport's slots.
    double ConnectionRequestTimeout = 3;
    // How rejected input from one connection is logged, and when the server drops the connection.
    RejectionLimits RejectedInput;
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
class NetworkManager : public engine::Behaviour, private SessionContext {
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
    ClientId LocalClientId() const { return state_.localClientId; }
    static constexpr ClientId ServerClientId = net::ServerClientId;
    // Approved clients in the order they connected (the host's own first). On a client: the ids the
    // server announced.
    const std::vector<ClientId>& ConnectedClientsIds() const { return state_.connectedClientsIds; }
    bool IsConnected(ClientId id) const;
    // What the server said when it refused or dropped this client; empty otherwise.
    const std::string& DisconnectReason() const { return state_.disconnectReason; }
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

    // The layer's own plumbing for its parts (raw sends, scratch writers, frame hooks, pausing);
    // game code has no use for it.
    SessionContext& Context() { return *this; }
    engine::Log& log() const override;
    // Version of the message set; a client of another version is refused.
    static constexpr uint32_t kProtocolVersion = 2;

    void Awake() override;
    void OnDestroy() override;

private:
    // ---- SessionContext ----
    void SendToConnection(ConnectionId connection, Channel channel, MessageKind kind,
                          std::span<const uint8_t> body) override;
    void SendToClient(ClientId clientId, Channel channel, MessageKind kind,
                      std::span<const uint8_t> body) override;
    void SendToServer(Channel channel, MessageKind kind, std::span<const uint8_t> body) override;
    std::span<const uint8_t> Frame(MessageKind kind, std::span<const uint8_t> body) override;
    void SendFramed(ConnectionId connection, Channel channel, std::span<const uint8_t> framed) override;
    void SendToSynchronizedClientsExcept(Channel channel, MessageKind kind, std::span<const uint8_t> body,
                                         ClientId except) override;
    std::vector<uint8_t>* OpenMessage(ConnectionId connection, Channel channel, MessageKind kind) override;
    std::span<const uint8_t> CloseMessage() override;
    ConnectionId ServerConnection() const override { return isServer_ ? 0 : serverConnection_; }
    Writer& Scratch() override;
    Writer& ChangeScratch(bool clear = true) override;
    const PeerTable& Peers() const override { return peers_; }
    ClientSessionState& ClientState() override { return state_; }
    double LocalTime() const override;
    void OnBeginFrame() override;
    void OnLateFrame() override;
    void OnEndFrame() override;
    void OnSceneUnloading(engine::Scene& scene) override;
    void OnSceneLoaded(engine::Scene& scene) override;
    void PauseReceiving() override { router_.Pause(); }
    void ResumeReceiving() override { router_.Resume(); }
    void CompleteSynchronization() override;
    void OnClientSynchronized(ClientId clientId) override;
    ConnectionId InputConnectionOf(ClientId sender) const override;
    bool CountRejection(ConnectionId connection) override;
    void DescribeRejection(ConnectionId connection, std::string text) override;

    bool StartTransport(bool server);
    void BeginSession();
    void StopSession(bool lostServer);
    void PollTransport();
    void HandleTransportEvent(TransportEvent& event);
    void OnClientTransportDisconnected(ConnectionId connection);
    void RemoveClient(ClientId clientId, bool notify);
    // Server start: every scene-placed object (active and persistent scenes) is spawned.
    void SpawnPlacedObjects();
    void SendPendingSynchronizations();
    void FlushOutgoing();
    void OnServerTransportConnected();
    // Rejected input: the counter of a connection, summaries that are due, and drops past the limit.
    RejectionCounter* RejectionsOf(ConnectionId connection);
    std::string DescribeSource(ConnectionId connection);
    void WriteRejectionSummaries();
    void DropOverLimitPeers();

    std::unique_ptr<Transport> transport_;
    TransportSettings transportSettings_;
    NetworkConfig config_;
    std::vector<std::string> prefabs_;

    bool isServer_ = false;
    bool isClient_ = false;
    bool isListening_ = false;
    bool isConnectedClient_ = false;
    bool stopping_ = false;
    bool overLimit_ = false;         // a peer passed the rejection threshold; dropped after its payload
    bool summariesPending_ = false;  // some connection has rejections not yet written
    ClientSessionState state_;
    ConnectionId serverConnection_ = 0;
    RejectionCounter serverRejections_;  // client: rejected input from the server
    double tickAccumulator_ = 0;

    MessageBatcher batcher_;
    Writer scratch_;
    Writer changeScratch_;
    Writer framed_;                           // Frame's buffer
    std::vector<ConnectionId> synchronized_;  // SendToSynchronizedClientsExcept's recipients
    MessageKind openKind_{};                  // of the message OpenMessage began
    TransportEvent event_;
    PeerTable peers_;
    MessageRouter router_;

    std::unique_ptr<SpawnManager> spawnManager_;
    std::unique_ptr<RpcDispatcher> rpcDispatcher_;
    std::unique_ptr<NetworkSceneManager> sceneManager_;
    std::unique_ptr<NetworkTime> time_;
};

}  // namespace net
