/*
 * Keeps the properties of each message kind in a table indexed by kind number, and splits a
 * received payload back into its frames. The reader checks framing only; whether a kind is known
 * is left to the caller, who looks it up with FindMessageKind.
 */
#include "net/MessageKind.h"

#include <array>

#include "net/Wire.h"

namespace net {

namespace {

using enum MessageDirection;

// Indexed by kind number; entry 0 is no kind.
constexpr std::array<MessageKindInfo, kLastMessageKind + 1> kKinds = {{
    {"unknown", Both, false, false},
    {"ConnectionRequest", ToServer, true, false},
    {"ConnectionApproved", ToClient, true, false},
    {"DisconnectReason", ToClient, true, true},
    {"Synchronize", ToClient, false, false},
    {"SynchronizeComplete", ToServer, false, false},
    {"SceneLoad", ToClient, false, false},
    {"SceneLoadComplete", ToServer, false, false},
    {"SceneLoadEventDone", ToClient, false, false},
    {"Spawn", ToClient, false, false},
    {"Despawn", ToClient, false, false},
    {"OwnershipChange", ToClient, false, false},
    {"VariableDelta", Both, false, false},
    {"RemoteCall", Both, false, false},
    {"TimeSyncRequest", ToServer, false, false},
    {"TimeSyncResponse", ToClient, false, true},
    {"PeerJoined", ToClient, false, true},
    {"PeerLeft", ToClient, false, true},
    {"BehaviourState", Both, false, false},
}};

}  // namespace

// Entry 0 exists only to supply the name "unknown", so 0 gives null just like a number past the
// table.
const MessageKindInfo* FindMessageKind(uint8_t kind) {
    return kind != 0 && kind < kKinds.size() ? &kKinds[kind] : nullptr;
}

std::string_view MessageKindName(uint8_t kind) {
    return kind < kKinds.size() ? kKinds[kind].name : kKinds[0].name;
}

// On false, `kind` and `body` keep their old values. A broken frame is final, since the start of
// the next one cannot be found without a valid length.
bool MessageFrameReader::Next(uint8_t& kind, std::span<const uint8_t>& body) {
    if (failed_ || position_ >= payload_.size()) return false;
    Reader reader(payload_.subspan(position_));
    uint64_t length = 0;
    // Zero is broken too, because the length counts the kind byte.
    if (!reader.ReadVarUInt(length) || length == 0 || length > reader.Remaining()) {
        failed_ = true;
        return false;
    }
    // For a frame at position 0 with length 3, the kind is at 1, the body is bytes 2 and 3, and
    // the next frame starts at 4.
    const size_t start = position_ + reader.Position();
    kind = payload_[start];
    body = payload_.subspan(start + 1, size_t(length) - 1);
    position_ = start + size_t(length);
    return true;
}

}  // namespace net
