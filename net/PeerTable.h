#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "net/ConnectionIndex.h"
#include "net/MessageKind.h"
#include "net/NetTypes.h"
#include "net/Transport.h"
#include "net/Wire.h"

namespace net {

class NetworkManager;
class SessionContext;
struct ConnectionApprovalResponse;

// When rejected input from one connection is written to the log and when the connection is dropped.
struct RejectionLimits {
    double logInterval = 5;          // seconds between summary lines of one connection
    double window = 10;              // seconds over which rejections are counted for the threshold
    uint32_t disconnectAfter = 100;  // more rejections than this within a window drop the connection
};

// Rejected input of one connection. The first rejection is described; later ones are only counted
// and summarised at most once per log interval.
class RejectionCounter {
public:
    // Counts one rejection at `now`; true when it is the one to describe in the log.
    bool Count(double now, const RejectionLimits& limits);
    // Rejections counted but not yet written, once a summary of them is due (0 otherwise); the count
    // is taken, so the next summary starts from zero.
    uint64_t TakeDueSummary(double now, const RejectionLimits& limits);
    bool OverLimit(const RejectionLimits& limits) const { return inWindow_ > limits.disconnectAfter; }
    bool HasUnreported() const { return unreported_ != 0; }
    uint64_t total() const { return total_; }
    uint64_t inWindow() const { return inWindow_; }

private:
    uint64_t total_ = 0;
    uint64_t inWindow_ = 0;
    uint64_t unreported_ = 0;
    double windowStart_ = 0;
    double lastLineAt_ = 0;
    bool described_ = false;
};

// The server's table of transport connections and the approval of each: a connection waits for its
// connection request, is approved or refused (possibly after a pending decision), synchronises and
// counts as connected; refused and kicked ones are dropped once their reason is out.
class PeerTable {
public:
    enum class State {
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
        State state = State::AwaitingRequest;
        double connectedAt = 0;
        double requestClientTime = 0;
        std::unique_ptr<ConnectionApprovalResponse> pending;
        RejectionCounter rejections;
        bool approved() const { return state >= State::Approved && state != State::Dropping; }
    };

    PeerTable(NetworkManager& manager, SessionContext& session);
    ~PeerTable();

    void Reset();
    Peer& Add(ConnectionId connection, double now);
    // Inline: every message received or sent on the server looks its peer up.
    Peer* FindByConnection(ConnectionId connection) {
        const uint32_t at = byConnection_.Find(connection);
        return at == ConnectionIndex::kNone ? nullptr : &peers_[at];
    }
    // An approved client that is not being dropped.
    Peer* FindByClient(ClientId clientId) {
        for (Peer& p : peers_)
            if (p.clientId == clientId && p.approved()) return &p;
        return nullptr;
    }
    const Peer* FindByClient(ClientId clientId) const {
        return const_cast<PeerTable*>(this)->FindByClient(clientId);
    }
    // A response left pending by the approval callback, while it is still pending.
    ConnectionApprovalResponse* PendingApproval(ClientId clientId);

    // fn(clientId), or fn(clientId, connection) for a caller that sends: it can send by connection
    // without looking the peer up again.
    template <class F>
    void ForEachSynchronized(F&& fn) const {
        for (const Peer& peer : peers_) {
            if (peer.state != State::Synchronizing && peer.state != State::Connected) continue;
            if constexpr (std::is_invocable_v<F&, ClientId, ConnectionId>)
                fn(peer.clientId, peer.connection);
            else
                fn(peer.clientId);
        }
    }
    template <class F>
    void ForEach(F&& fn) {
        for (Peer& peer : peers_) fn(peer);
    }

    // ---- approval ----
    // A connection request (protocol version, client clock, payload); false when malformed.
    bool OnConnectionRequest(Peer& peer, Reader& reader);
    // Applies responses whose Pending flag was cleared since the last frame.
    void CheckPendingApprovals();
    // Drops connections that sent no request, or were not decided, in time.
    void CheckConnectionTimeouts(double now);
    // Sends the reason and marks the peer for closing after the next flush.
    void Refuse(Peer& peer, const std::string& reason);
    // Approved clients that have not had their synchronisation yet (state Approved).
    template <class F>
    void ForEachAwaitingSynchronization(F&& fn) {
        for (Peer& peer : peers_)
            if (peer.state == State::Approved) fn(peer);
    }
    // A membership message to every approved client but `except`.
    void SendToApproved(MessageKind kind, std::span<const uint8_t> body, ClientId except);
    // Closes and forgets refused and kicked connections (after their reasons were flushed).
    void CloseDropped(Transport& transport);
    // Forgets a connection the transport reported closed; returns what it was.
    bool Remove(ConnectionId connection, Peer& removed);
    // Spawns the player template for an approved client.
    void SpawnPlayerObjectFor(ClientId clientId, const ConnectionApprovalResponse& response);

private:
    void Decide(ConnectionId connection, ClientId clientId, const std::vector<uint8_t>& payload);
    void ApplyApproval(ConnectionId connection, const ConnectionApprovalResponse& response, bool immediate);
    // Positions of the peers from `first` on changed (a peer before them left).
    void Reindex(size_t first);

    NetworkManager& manager_;
    SessionContext& session_;
    std::vector<Peer> peers_;       // every transport connection, in connection order
    ConnectionIndex byConnection_;  // connection -> position in peers_
    ClientId nextClientId_ = 1;
};

}  // namespace net
