/*
 * Takes received payloads apart and passes each message to the part of the session that handles
 * its kind. HandlePayload either dispatches a message at once or, while paused, stores it in held_
 * for Resume to replay through the same Dispatch. Dispatch checks the sender, direction and
 * approval before a server or client switch decodes the body. A handler returning false means a
 * malformed message, and Dispatch then rejects the connection.
 */
#include "net/MessageRouter.h"

#include <algorithm>
#include <string>

#include "engine/log/Log.h"
#include "net/NetworkManager.h"
#include "net/NetworkSceneManager.h"
#include "net/NetworkTime.h"
#include "net/RpcDispatcher.h"
#include "net/SessionClock.h"
#include "net/SessionContext.h"
#include "net/SpawnManager.h"

namespace net {

namespace {

// Limit given to ReadString for the text of a DisconnectReason.
constexpr size_t kMaxReasonBytes = 4096;

std::string KindText(uint8_t kind) {
    return std::string(MessageKindName(kind));
}

}  // namespace

MessageRouter::MessageRouter(NetworkManager& manager, SessionContext& session, PeerTable& peers)
    : manager_(manager), session_(session), peers_(peers) {}

void MessageRouter::Reset() {
    paused_ = false;
    held_.clear();
}

// A handler may shut the session down, so IsListening is asked again before each message and
// before reporting a broken frame. Messages ahead of the broken frame have been handled or held by
// then.
void MessageRouter::HandlePayload(ConnectionId connection, Channel channel,
                                  std::span<const uint8_t> payload) {
    MessageFrameReader frames(payload);
    uint8_t kind = 0;
    std::span<const uint8_t> body;
    while (manager_.IsListening() && frames.Next(kind, body)) {
        const MessageKindInfo* info = FindMessageKind(kind);
        // Unknown kinds are held as well and rejected on replay. Kinds that bypass the pause
        // overtake held ones: a PeerJoined behind a held Spawn is handled first.
        if (paused_ && !(info && info->bypassesPause)) {
            // The body is copied because it is only a view into the caller's payload.
            held_.push_back({connection, channel, kind, std::vector<uint8_t>(body.begin(), body.end())});
            continue;
        }
        Dispatch(connection, info, kind, body);
    }
    if (frames.Failed() && manager_.IsListening())
        session_.RejectConnection(connection, [] {
            return std::string("a payload with a broken message frame (the rest of it was dropped)");
        });
}

// Replays in arrival order until the queue is empty or a handler pauses again, as a second scene
// load might. What was not reached then stays at the front of held_ for the next Resume.
void MessageRouter::Resume() {
    paused_ = false;
    size_t done = 0;
    while (done < held_.size() && !paused_ && manager_.IsListening()) {
        // Moved out before dispatching, so the body stays valid if the handler causes held_ to be
        // cleared or extended.
        HeldInbound message = std::move(held_[done++]);
        Dispatch(message.connection, FindMessageKind(message.kind), message.kind, message.body);
    }
    if (!manager_.IsListening()) return;  // shut down meanwhile: the queue is gone already
    // Replayed messages are removed in one go at the end, so `done` stays a valid index throughout
    // the loop.
    held_.erase(held_.begin(), held_.begin() + ptrdiff_t(done));
}

// The order of checks matters: the peer must be known before its state is read, and the kind
// before its table entry is used. Each rejection returns at once, so a message is rejected here
// for one reason only.
void MessageRouter::Dispatch(ConnectionId connection, const MessageKindInfo* info, uint8_t kind,
                             std::span<const uint8_t> body) {
    const bool server = manager_.IsServer();
    PeerTable::Peer* peer = nullptr;
    if (server) {
        peer = peers_.FindByConnection(connection);
        // Messages from a connection without a peer, or from one being dropped, are ignored
        // without a rejection. The lookup is repeated for each message because an earlier one in
        // the same payload may have changed the peer.
        if (!peer || peer->state == PeerTable::State::Dropping) return;
    }
    if (!info) {
        session_.RejectConnection(connection,
                                  [&] { return "a message of unknown kind " + std::to_string(kind); });
        return;
    }
    // Kinds marked Both equal neither value and pass on either side.
    const MessageDirection wrongWay = server ? MessageDirection::ToClient : MessageDirection::ToServer;
    if (info->direction == wrongWay) {
        session_.RejectConnection(connection, [&] {
            return "a " + KindText(kind) + " message, which only the " + (server ? "server" : "client") +
                   " sends";
        });
        return;
    }
    // This relies on the order of PeerTable::State: a state that counts as approved must not be
    // placed before Approved.
    const bool approved =
        server ? peer->state >= PeerTable::State::Approved : session_.ClientState().approved;
    if (!approved && !info->allowedBeforeApproval) {
        session_.RejectConnection(connection,
                                  [&] { return "a " + KindText(kind) + " message before approval"; });
        return;
    }
    // The reader covers the same bytes as `body`. Handlers that take `body` start from its first
    // byte, so nothing may be read here on their behalf.
    Reader reader(body);
    const bool ok = server ? DispatchServer(*peer, MessageKind(kind), reader, body)
                           : DispatchClient(MessageKind(kind), reader, body);
    if (!ok)
        session_.RejectConnection(connection, [&] { return "a malformed " + KindText(kind) + " message"; });
}

bool MessageRouter::DispatchServer(PeerTable::Peer& peer, MessageKind kind, Reader& reader,
                                   std::span<const uint8_t> body) {
    const ClientId sender = peer.clientId;
    switch (kind) {
        case MessageKind::ConnectionRequest:
            // Returns true although the request is refused: the connection has been rejected with
            // its own reason, and false would make Dispatch reject it again as malformed.
            if (peer.state != PeerTable::State::AwaitingRequest) {
                session_.RejectConnection(peer.connection,
                                          [] { return std::string("a second connection request"); });
                return true;
            }
            return peers_.OnConnectionRequest(peer, reader);
        case MessageKind::SynchronizeComplete:
            // The message has no body, so leftover bytes make it malformed, as does sending it in
            // any state but Synchronizing.
            if (peer.state != PeerTable::State::Synchronizing || !reader.AtEnd()) return false;
            session_.OnClientSynchronized(sender);
            return true;
        case MessageKind::SceneLoadComplete:
            return manager_.SceneManager().OnLoadCompleteMessage(sender, reader);
        case MessageKind::VariableDelta:
            return manager_.Spawning().OnVariableDelta(sender, body);
        case MessageKind::RemoteCall:
            return manager_.Calls().OnRemoteCall(sender, body);
        case MessageKind::BehaviourState:
            return manager_.Spawning().OnBehaviourState(sender, body);
        case MessageKind::TimeSyncRequest: {
            double sentAt = 0;
            if (!ReadClock(reader, sentAt) || !reader.AtEnd()) return false;
            Writer& w = session_.Scratch();
            // The client's own clock value is sent back ahead of the server time, so the client
            // can use the reply without remembering when it asked.
            WriteClock(w, sentAt);
            WriteClock(w, manager_.ServerTime());
            session_.SendToClient(sender, Channel::Reliable, MessageKind::TimeSyncResponse, w.Data());
            return true;
        }
        default:
            return false;  // the kind table lets no other kind through to the server
    }
}

bool MessageRouter::DispatchClient(MessageKind kind, Reader& reader, std::span<const uint8_t> body) {
    SpawnManager& spawning = manager_.Spawning();
    NetworkSceneManager& scenes = manager_.SceneManager();
    switch (kind) {
        case MessageKind::ConnectionApproved:
            return OnApproved(reader);
        case MessageKind::DisconnectReason:
            return OnDisconnectReason(reader);
        case MessageKind::Synchronize:
            return scenes.OnSynchronizeMessage(body);
        case MessageKind::SceneLoad:
            return scenes.OnSceneLoadMessage(body);
        case MessageKind::SceneLoadEventDone:
            return scenes.OnEventDoneMessage(reader);
        case MessageKind::Spawn:
            // The record must fill the whole body; bytes left behind it make the message
            // malformed.
            return spawning.ReadSpawnRecord(reader) && reader.AtEnd();
        case MessageKind::Despawn:
            return spawning.OnDespawnMessage(reader);
        case MessageKind::OwnershipChange:
            return spawning.OnOwnershipMessage(reader);
        case MessageKind::VariableDelta:
            return spawning.OnVariableDelta(ServerClientId, body);
        case MessageKind::RemoteCall:
            return manager_.Calls().OnRemoteCall(ServerClientId, body);
        case MessageKind::BehaviourState:
            return spawning.OnBehaviourState(ServerClientId, body);
        case MessageKind::TimeSyncResponse: {
            double sentAt = 0, serverTime = 0;
            if (!ReadClock(reader, sentAt) || !ReadClock(reader, serverTime) || !reader.AtEnd()) return false;
            // The sample combines the local send time, the server's time and the local time at
            // which the reply is handled.
            manager_.Time().AddSample(sentAt, serverTime, session_.LocalTime());
            return true;
        }
        case MessageKind::PeerJoined:
        case MessageKind::PeerLeft: {
            ClientId id = 0;
            if (!reader.ReadVarUInt(id) || !reader.AtEnd()) return false;
            std::vector<ClientId>& ids = session_.ClientState().connectedClientsIds;
            // Erasing an id that is not listed does nothing, and an id already connected is not
            // added twice, so a repeated notice leaves the list unchanged.
            if (kind == MessageKind::PeerLeft)
                std::erase(ids, id);
            else if (!manager_.IsConnected(id))
                ids.push_back(id);
            return true;
        }
        default:
            return false;  // the kind table lets no other kind through to a client
    }
}

// Everything is read into locals first and stored only once the whole body has proved valid, so a
// malformed approval leaves the session state untouched. A second approval counts as malformed.
bool MessageRouter::OnApproved(Reader& reader) {
    ClientSessionState& state = session_.ClientState();
    ClientId id = 0;
    bool sample = false;
    double sentAt = 0, serverTime = 0;
    uint64_t count = 0;
    // Each id takes at least one byte, so a count above the bytes remaining cannot be true.
    // Checking this before the vector is sized keeps a bad count from causing a huge allocation.
    if (state.approved || !reader.ReadVarUInt(id) || !reader.ReadBool(sample) || !ReadClock(reader, sentAt) ||
        !ReadClock(reader, serverTime) || !reader.ReadVarUInt(count) || count > reader.Remaining())
        return false;
    std::vector<ClientId> ids(static_cast<size_t>(count));
    for (ClientId& c : ids)
        if (!reader.ReadVarUInt(c)) return false;
    if (!reader.AtEnd()) return false;
    state.approved = true;
    state.localClientId = id;
    state.connectedClientsIds = std::move(ids);
    // Both clock values are present in the message even when `sample` is false; they are then read
    // and ignored.
    if (sample) manager_.Time().AddSample(sentAt, serverTime, session_.LocalTime());
    return true;
}

// Only records the reason and, before approval, the id; it does not close the connection itself.
bool MessageRouter::OnDisconnectReason(Reader& reader) {
    ClientSessionState& state = session_.ClientState();
    ClientId id = 0;
    std::string reason;
    if (!reader.ReadVarUInt(id) || !reader.ReadString(reason, kMaxReasonBytes) || !reader.AtEnd())
        return false;
    if (!state.approved) state.localClientId = id;  // a refused client learns the id it was given
    state.disconnectReason = std::move(reason);
    return true;
}

}  // namespace net
