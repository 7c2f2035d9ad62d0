#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace net {

// The kinds of message peers exchange. A kind, once released, keeps its number and meaning; new
// kinds are appended.
//
// Framing: a transport payload holds one or more messages, each as
//     [varuint length of what follows][kind byte][body]
// so a receiver can skip a message it cannot decode and go on with the next.
enum class MessageKind : uint8_t {
    ConnectionRequest = 1,    // client -> server: protocol version, client clock, approval payload
    ConnectionApproved = 2,   // server -> client: its client id, clock sample, connected ids
    DisconnectReason = 3,     // server -> client: why it is refused or dropped (sent before the close)
    Synchronize = 4,          // server -> client: current scene and every spawned object
    SynchronizeComplete = 5,  // client -> server: the initial synchronisation is applied
    SceneLoad = 6,            // server -> client: load a scene, with its placed objects' spawns
    SceneLoadComplete = 7,    // client -> server: the scene of a load event is loaded
    SceneLoadEventDone = 8,   // server -> client: every client finished (or timed out)
    Spawn = 9,                // server -> client
    Despawn = 10,             // server -> client
    OwnershipChange = 11,     // server -> client
    VariableDelta = 12,       // both ways (clients only for owner-written values)
    RemoteCall = 13,          // both ways
    TimeSyncRequest = 14,     // client -> server
    TimeSyncResponse = 15,    // server -> client
    PeerJoined = 16,          // server -> client: another client was approved
    PeerLeft = 17,            // server -> client: another client left
    BehaviourState = 18,      // both ways: owner-authoritative state (transforms, animators)
};

inline constexpr uint8_t kLastMessageKind = static_cast<uint8_t>(MessageKind::BehaviourState);

// Which way a kind travels.
enum class MessageDirection : uint8_t { ToServer, ToClient, Both };

// What the dispatcher needs to know of a kind before it decodes the body.
struct MessageKindInfo {
    std::string_view name;
    MessageDirection direction;
    // Processed from (server) or by (client) a peer whose connection is not approved yet.
    bool allowedBeforeApproval;
    // Handled even while a client's receiving is paused for a scene load: it does not depend on
    // the scene.
    bool bypassesPause;
};

// The table entry of a kind number, or null for numbers that are no kind.
const MessageKindInfo* FindMessageKind(uint8_t kind);

// Short name of a kind, for diagnostics ("unknown" for numbers not in the table).
std::string_view MessageKindName(uint8_t kind);

// Walks the messages of one received payload. Stops at the end or at the first broken frame (a length
// that runs past the payload); `Failed()` tells the two apart.
class MessageFrameReader {
public:
    explicit MessageFrameReader(std::span<const uint8_t> payload) : payload_(payload) {}
    // The next message's kind byte and body; false when none is left or the framing is broken.
    bool Next(uint8_t& kind, std::span<const uint8_t>& body);
    bool Failed() const { return failed_; }

private:
    std::span<const uint8_t> payload_;
    size_t position_ = 0;
    bool failed_ = false;
};

}  // namespace net
