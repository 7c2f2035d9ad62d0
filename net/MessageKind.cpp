#include "net/MessageKind.h"

#include <array>

#include "net/Wire.h"

namespace net {

std::string_view MessageKindName(uint8_t kind) {
    static constexpr std::array<std::string_view, kLastMessageKind + 1> names = {
        "unknown",
        "ConnectionRequest",
        "ConnectionApproved",
        "DisconnectReason",
        "Synchronize",
        "SynchronizeComplete",
        "SceneLoad",
        "SceneLoadComplete",
        "SceneLoadEventDone",
        "Spawn",
        "Despawn",
        "OwnershipChange",
        "VariableDelta",
        "RemoteCall",
        "TimeSyncRequest",
        "TimeSyncResponse",
        "PeerJoined",
        "PeerLeft",
        "BehaviourState",
    };
    return kind < names.size() ? names[kind] : names[0];
}

bool MessageFrameReader::Next(uint8_t& kind, std::span<const uint8_t>& body) {
    if (failed_ || position_ >= payload_.size()) return false;
    Reader reader(payload_.subspan(position_));
    uint64_t length = 0;
    if (!reader.ReadVarUInt(length) || length == 0 || length > reader.Remaining()) {
        failed_ = true;
        return false;
    }
    const size_t start = position_ + reader.Position();
    kind = payload_[start];
    body = payload_.subspan(start + 1, size_t(length) - 1);
    position_ = start + size_t(length);
    return true;
}

}  // namespace net
