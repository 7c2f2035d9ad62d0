/*
 * Holds the server's transport connections and takes each from its connection request to approval
 * or refusal. A valid request gets a client id and goes through Decide, which either applies the
 * answer at once or parks it in the peer until CheckPendingApprovals finds it settled. Refusing
 * only marks a peer as Dropping; CloseDropped closes and erases it later, so that the reason can
 * be flushed in between. Peers sit in a vector with an index from connection to position, and each
 * erase must be followed by Reindex.
 */
#include "net/PeerTable.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/SessionClock.h"
#include "net/SessionContext.h"

namespace net {

namespace {

constexpr size_t kMaxReasonBytes = 4096;
// Checked before the 64-bit length is cast to size_t, so the cast cannot cut it short.
constexpr size_t kMaxConnectionPayload = 64 * 1024;

}  // namespace

// ---------------------------------------------------------------- rejections

bool RejectionCounter::Count(double now, const RejectionLimits& limits) {
    ++total_;
    // A window opens at its first rejection and does not slide: with the default 10 seconds, one
    // opened at 3 still counts a rejection at 12.9, and one at 13 starts a new count.
    if (inWindow_ == 0 || now - windowStart_ >= limits.window) {
        windowStart_ = now;
        inWindow_ = 0;
    }
    ++inWindow_;
    // Besides the first, a rejection is described again only after a quiet interval with nothing
    // left to summarise. With the default 5 seconds and no summary taken yet, rejections at 0, 2
    // and 6 give one described line and two counted for the summary.
    if (!described_ || (unreported_ == 0 && now - lastLineAt_ >= limits.logInterval)) {
        described_ = true;
        lastLineAt_ = now;
        return true;
    }
    ++unreported_;
    return false;
}

uint64_t RejectionCounter::TakeDueSummary(double now, const RejectionLimits& limits) {
    if (unreported_ == 0 || now - lastLineAt_ < limits.logInterval) return 0;
    // Shares the time of the last line with Count, so a summary also delays the next described
    // rejection.
    lastLineAt_ = now;
    return std::exchange(unreported_, 0);
}

// ---------------------------------------------------------------- table

PeerTable::PeerTable(NetworkManager& manager, SessionContext& session)
    : manager_(manager), session_(session) {}

// Defined here because destroying the peers' pending responses needs the complete
// ConnectionApprovalResponse, which the header only declares.
PeerTable::~PeerTable() = default;

void PeerTable::Reset() {
    peers_.clear();
    byConnection_.Clear();
    // Ids are unique only between resets. Zero remains the id of a peer that has made no valid
    // request.
    nextClientId_ = 1;
}

PeerTable::Peer& PeerTable::Add(ConnectionId connection, double now) {
    // The size before the insertion is the new peer's position. The returned reference lasts only
    // until the table next grows or erases.
    byConnection_.Set(connection, uint32_t(peers_.size()));
    Peer& peer = peers_.emplace_back();
    peer.connection = connection;
    peer.connectedAt = now;
    return peer;
}

// The response lives on the heap, so the pointer survives moves of the peer within the table, but
// not the decision being applied or the peer being refused.
ConnectionApprovalResponse* PeerTable::PendingApproval(ClientId clientId) {
    for (Peer& p : peers_)
        if (p.clientId == clientId && p.state == State::PendingApproval && p.pending) return p.pending.get();
    return nullptr;
}

bool PeerTable::Remove(ConnectionId connection, Peer& removed) {
    const auto it =
        std::find_if(peers_.begin(), peers_.end(), [&](const Peer& p) { return p.connection == connection; });
    if (it == peers_.end()) return false;
    removed = std::move(*it);
    byConnection_.Erase(connection);
    const size_t at = size_t(it - peers_.begin());
    peers_.erase(it);
    // Peers behind the gap moved down by one: removing position 1 of four leaves positions 1 and 2
    // to be written again.
    Reindex(at);
    return true;
}

void PeerTable::Reindex(size_t first) {
    for (size_t i = first; i < peers_.size(); ++i) byConnection_.Set(peers_[i].connection, uint32_t(i));
}

void PeerTable::SendToApproved(MessageKind kind, std::span<const uint8_t> body, ClientId except) {
    // Also peers approved but not yet synchronising: their id list went out with their approval, so
    // later joins and departures must follow it or their list stays short.
    for (const Peer& peer : peers_)
        if (peer.approved() && peer.clientId != except)
            session_.SendToConnection(peer.connection, Channel::Reliable, kind, body);
}

void PeerTable::CloseDropped(Transport& transport) {
    // Tracks the lowest erased position so that one Reindex after the loop is enough; until then
    // the index is out of date. If nothing is dropped, it stays at the size and Reindex does
    // nothing.
    size_t first = peers_.size();
    for (size_t i = 0; i < peers_.size();) {
        if (peers_[i].state == State::Dropping) {
            transport.DisconnectRemote(peers_[i].connection);
            byConnection_.Erase(peers_[i].connection);
            peers_.erase(peers_.begin() + ptrdiff_t(i));
            first = std::min(first, i);
        } else {
            ++i;
        }
    }
    Reindex(first);
}

// ---------------------------------------------------------------- approval

bool PeerTable::OnConnectionRequest(Peer& peer, Reader& reader) {
    uint32_t version = 0;
    double clientTime = 0;
    uint64_t length = 0;
    std::span<const uint8_t> payload;
    if (!reader.ReadVarUInt(version) || !ReadClock(reader, clientTime) || !reader.ReadVarUInt(length) ||
        length > kMaxConnectionPayload || !reader.ReadBytes(size_t(length), payload) || !reader.AtEnd())
        return false;
    // Every request takes a fresh id, refused ones included: ids are never handed out twice.
    peer.clientId = nextClientId_++;
    peer.requestClientTime = clientTime;
    if (version != NetworkManager::kProtocolVersion) {
        session_.log().Warning("NetworkManager: client " + std::to_string(peer.clientId) +
                               " speaks protocol version " + std::to_string(version) + "; refused");
        Refuse(peer, "Incompatible game version: the host speaks protocol " +
                         std::to_string(NetworkManager::kProtocolVersion) + ", this client " +
                         std::to_string(version));
        // True means the request was well formed, even though it was refused.
        return true;
    }
    // Passes the connection rather than the peer, because the approval callback may change the
    // table and leave the reference dangling.
    Decide(peer.connection, peer.clientId, std::vector<uint8_t>(payload.begin(), payload.end()));
    return true;
}

void PeerTable::Decide(ConnectionId connection, ClientId clientId, const std::vector<uint8_t>& payload) {
    auto response = std::make_unique<ConnectionApprovalResponse>();
    response->Approved = true;
    if (manager_.config().ConnectionApproval && manager_.ConnectionApprovalCallback) {
        // With a callback, refusal is the default: one that sets neither Approved nor Pending
        // turns the client away.
        response->Approved = false;
        ConnectionApprovalRequest request{clientId, payload};
        manager_.ConnectionApprovalCallback(request, *response);
    }
    Peer* peer = FindByConnection(connection);
    if (!peer || !manager_.IsListening()) return;  // gone while the callback ran
    if (response->Pending) {
        peer->state = State::PendingApproval;
        // Moves ownership, not the object, so the response the callback was given stays at the
        // same address and can be completed later.
        peer->pending = std::move(response);
        return;
    }
    ApplyApproval(connection, *response, true);
}

void PeerTable::ApplyApproval(ConnectionId connection, const ConnectionApprovalResponse& response,
                              bool immediate) {
    Peer* peer = FindByConnection(connection);
    if (!peer) return;
    if (!response.Approved) {
        session_.log().Info("NetworkManager: client " + std::to_string(peer->clientId) +
                            " refused: " + response.Reason);
        Refuse(*peer, response.Reason);
        return;
    }
    const ClientId id = peer->clientId;
    peer->state = State::Approved;
    std::vector<ClientId>& connected = session_.ClientState().connectedClientsIds;
    // Added before the list is written, so the new client finds itself in it. If 1 and 2 are
    // connected and 3 is approved, 3 receives 1, 2, 3, while 1 and 2 each receive PeerJoined for
    // 3.
    connected.push_back(id);
    Writer& w = session_.Scratch();
    w.WriteVarUInt(id);
    // The request's clock echo makes the client's first clock sample; a decision that waited would
    // make a poor one.
    w.WriteBool(immediate);
    WriteClock(w, peer->requestClientTime);
    WriteClock(w, manager_.ServerTime());
    w.WriteVarUInt(connected.size());
    for (ClientId c : connected) w.WriteVarUInt(c);
    session_.SendToConnection(connection, Channel::Reliable, MessageKind::ConnectionApproved, w.Data());
    Writer& joined = session_.Scratch();
    joined.WriteVarUInt(id);
    SendToApproved(MessageKind::PeerJoined, joined.Data(), id);
    if (response.CreatePlayerObject) SpawnPlayerObjectFor(id, response);
}

void PeerTable::SpawnPlayerObjectFor(ClientId clientId, const ConnectionApprovalResponse& response) {
    engine::App& app = manager_.app();
    const std::string& prefab = manager_.config().PlayerPrefab;
    // A missing template only costs the client its player object; its approval stands.
    if (prefab.empty() || !app.HasTemplate(prefab)) {
        session_.log().Warning("NetworkManager: a player object was asked for but no player template is set");
        return;
    }
    engine::GameObject& object = app.Instantiate(prefab, response.Position.value_or(engine::Vector3{}),
                                                 response.Rotation.value_or(engine::Quaternion::identity()));
    auto* networkObject = object.GetComponent<NetworkObject>();
    if (!networkObject || networkObject->SpawnAsPlayerObject(clientId, false) != SpawnResult::Ok) {
        session_.log().Warning("NetworkManager: the player template could not be spawned for client " +
                               std::to_string(clientId));
        // Destroys the instance so that a failed spawn leaves no stray copy on the server.
        app.Destroy(object);
    }
}

void PeerTable::Refuse(Peer& peer, const std::string& reason) {
    Writer& w = session_.Scratch();
    w.WriteVarUInt(peer.clientId);
    w.WriteString(reason.size() > kMaxReasonBytes ? reason.substr(0, kMaxReasonBytes) : reason);
    session_.SendToConnection(peer.connection, Channel::Reliable, MessageKind::DisconnectReason, w.Data());
    // The peer stays in the table, which lets CheckConnectionTimeouts refuse peers while iterating
    // over them.
    peer.state = State::Dropping;
    peer.pending.reset();
}

void PeerTable::CheckPendingApprovals() {
    for (size_t i = 0; i < peers_.size(); ++i) {
        Peer& peer = peers_[i];
        if (peer.state != State::PendingApproval || !peer.pending || peer.pending->Pending) continue;
        // Taken out of the peer first, so the response outlives any change to the table while it
        // is applied. The peer reference is not used after the call for the same reason.
        auto response = std::move(peer.pending);
        ApplyApproval(peer.connection, *response, false);
        if (!manager_.IsListening()) return;
    }
}

void PeerTable::CheckConnectionTimeouts(double now) {
    const NetworkConfig& config = manager_.config();
    for (Peer& peer : peers_) {
        // Both limits run from the moment of connecting, not from the request. With limits of 10
        // and 60 seconds, a silent connection is refused at 10, and one that asked at 8 but is
        // still undecided at 60, not 68.
        const double waited = now - peer.connectedAt;
        if (peer.state == State::AwaitingRequest && waited >= config.ConnectionRequestTimeout) {
            // A connection that says nothing holds a transport slot that an honest player needs.
            session_.log().Warning("NetworkManager: connection " + std::to_string(peer.connection) +
                                   " sent no connection request in time; dropped");
            Refuse(peer, "Connection timed out");
        } else if ((peer.state == State::AwaitingRequest || peer.state == State::PendingApproval) &&
                   waited >= config.ClientConnectionBufferTimeout) {
            session_.log().Warning("NetworkManager: connection " + std::to_string(peer.connection) +
                                   " was not approved in time; dropped");
            Refuse(peer, "Connection timed out");
        }
    }
}

}  // namespace net
