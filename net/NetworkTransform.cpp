/*
 * Keeps an object's local transform in step between the peer that owns it and the others. On the
 * owner, the network tick compares the transform with the last state sent and sends the fields
 * that differ behind a flags byte. On the other peers a received message is merged into target_,
 * which is applied at once or approached frame by frame in LateUpdate. Send and ReadState are two
 * halves of one format, so they must change together.
 */
#include "net/NetworkTransform.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "net/NetworkManager.h"

namespace net {

namespace {
// A state message: a flags byte, then the fields it names. Position is quantised in the session's
// position range unless kFullPosition says it goes as floats (a teleport, or outside the range);
// rotation is packed in 32 bits unless kFullRotation says floats (a teleport); scale goes as floats.
enum Fields : uint8_t {
    // The bits combine: a move and a turn inside the range travel as 1 + 2 = 3, a teleport as 1 +
    // 2 + 4 + 8 + 16 + 32 = 63. ReadState refuses 64 and 128, so a new bit must join its known set
    // too.
    kPosition = 1,
    kRotation = 2,
    kScale = 4,
    kTeleport = 8,
    kFullPosition = 16,
    kFullRotation = 32,  // a teleport lands exactly: it sends its rotation as floats too
};
constexpr uint8_t kAllFields = kPosition | kRotation | kScale;
}  // namespace

NetworkTransform::State NetworkTransform::Current() const {
    const engine::Transform& t = transform();
    return {t.localPosition(), t.localRotation(), t.localScale()};
}

void NetworkTransform::Apply(const State& state) {
    engine::Transform& t = transform();
    t.SetLocalPosition(state.position);
    t.SetLocalRotation(state.rotation);
    t.SetLocalScale(state.scale);
}

float NetworkTransform::TickInterval() const {
    NetworkManager* m = GetNetworkManager();
    float rate = m ? m->config().TickRate : 30.0f;
    // A zero or negative rate falls back to 30 ticks per second, which keeps a rate of zero out of
    // the division.
    return rate > 0 ? 1.0f / rate : 1.0f / 30.0f;
}

const PositionRange* NetworkTransform::Range() const {
    NetworkManager* m = GetNetworkManager();
    const PositionRange* range = m ? &m->config().TransformPositionRange : nullptr;
    return range && range->Valid() ? range : nullptr;
}

void NetworkTransform::Send(uint8_t flags, const State& state) {
    const PositionRange* range = Range();
    // With no usable range the position always goes in full, so the quantised branch below can
    // dereference range without a check.
    if ((flags & kPosition) && !(range && range->Contains(state.position))) flags |= kFullPosition;
    buffer_.Clear();
    buffer_.WriteByte(flags);
    if (flags & kFullPosition)
        buffer_.WriteVector3(state.position);
    else if (flags & kPosition)
        WriteQuantizedPosition(buffer_, state.position, *range);
    // Fields carry no lengths, so the order position, rotation, scale must match the order in
    // which ReadState takes them.
    if (flags & kFullRotation)
        buffer_.WriteQuaternion(state.rotation);
    else if (flags & kRotation)
        buffer_.WriteUInt32LE(PackRotation(state.rotation));
    if (flags & kScale) buffer_.WriteVector3(state.scale);
    SendBehaviourState(buffer_.Data());
    lastSent_ = state;
    hasSent_ = true;
}

void NetworkTransform::OnNetworkSpawn() {
    // What the spawn carried is where every peer starts; the owner sends changes from there.
    lastSent_ = Current();
    // Counts the spawn state as sent; otherwise the first tick would send all three fields again.
    hasSent_ = true;
    interpolating_ = false;
}

void NetworkTransform::OnNetworkTick() {
    if (!isActiveAndEnabled() || !IsOwner()) return;
    const State now = Current();
    uint8_t flags = 0;
    if (!hasSent_) {
        flags = kAllFields;
    } else {
        // Compares with the last state sent, not the previous tick, so slow motion adds up. An
        // object that only moves, by 0.0004 per tick, passes the default 0.001 on the third tick,
        // at 0.0012.
        if (engine::Vector3::Distance(now.position, lastSent_.position) > positionThreshold)
            flags |= kPosition;
        if (engine::Quaternion::Angle(now.rotation, lastSent_.rotation) > rotationAngleThreshold)
            flags |= kRotation;
        if (engine::Vector3::Distance(now.scale, lastSent_.scale) > scaleThreshold) flags |= kScale;
    }
    if (flags) Send(flags, now);
}

void NetworkTransform::Teleport(const engine::Vector3& position, const engine::Quaternion& rotation,
                                const engine::Vector3& scale) {
    if (IsSpawned() && !IsOwner()) {
        app().log().Warning("NetworkTransform: only the owner teleports '" + gameObject().name() + "'");
        return;
    }
    State state{position, rotation, scale};
    Apply(state);
    interpolating_ = false;
    // Before the spawn the move stays local. Send also records the state as sent, so the next tick
    // does not repeat it.
    if (IsSpawned()) Send(kAllFields | kTeleport | kFullPosition | kFullRotation, state);
}

void NetworkTransform::OnGainedOwnership() {
    hasSent_ = false;  // the new owner sends its whole state first
}

void NetworkTransform::OnLostOwnership() {
    interpolating_ = false;
    // The old target dates from before this peer owned the object. Without it, the next partial
    // message fills its missing fields from the current transform.
    hasTarget_ = false;
}

void NetworkTransform::OnEnable() {
    // Switched on: start from the latest state received while off.
    if (hasTarget_ && IsSpawned() && !IsOwner()) {
        Apply(target_);
        interpolating_ = false;
    }
    // The owner sends its current state at the next tick.
    if (IsOwner()) hasSent_ = false;
}

void NetworkTransform::LateUpdate() {
    if (!interpolating_) return;
    // Progress is the share of one tick interval that has passed: at 30 ticks and 60 frames per
    // second each frame adds 0.5, so the target is reached in two frames. The cap at 1 prevents
    // overshoot.
    progress_ = std::min(1.0f, progress_ + app().time().unscaledDeltaTime / TickInterval());
    State s;
    s.position = engine::Vector3::Lerp(from_.position, target_.position, progress_);
    s.rotation = engine::Quaternion::Slerp(from_.rotation, target_.rotation, progress_);
    s.scale = engine::Vector3::Lerp(from_.scale, target_.scale, progress_);
    Apply(s);
    if (progress_ >= 1.0f) interpolating_ = false;
}

void NetworkTransform::WriteSpawnState(Writer& writer, ClientId) const {
    const State s = Current();
    writer.WriteVector3(s.position);
    writer.WriteQuaternion(s.rotation);
    writer.WriteVector3(s.scale);
}

bool NetworkTransform::ReadSpawnState(Reader& reader) {
    State s;
    if (!reader.ReadVector3(s.position) || !reader.ReadQuaternion(s.rotation) ||
        !reader.ReadVector3(s.scale) || !reader.AtEnd())
        return false;
    Apply(s);
    // Later messages may name only some fields; the others are taken from this target.
    target_ = s;
    hasTarget_ = true;
    return true;
}

bool NetworkTransform::ReadState(Reader& reader, uint8_t& flags) {
    // Unnamed fields come from the last target because the transform may still be partway toward
    // it. All reading goes into this copy, so a malformed message leaves target_ untouched.
    State next = hasTarget_ ? target_ : Current();
    constexpr uint8_t kKnown = kAllFields | kTeleport | kFullPosition | kFullRotation;
    // An unknown bit could stand for a field whose size is not known here, so the whole message is
    // refused.
    if (!reader.ReadByte(flags) || (flags & ~kKnown)) return false;
    if (((flags & kFullPosition) && !(flags & kPosition)) ||
        ((flags & kFullRotation) && !(flags & kRotation)))
        return false;
    const PositionRange* range = Range();
    if (flags & kFullPosition) {
        if (!reader.ReadVector3(next.position)) return false;
    } else if (flags & kPosition) {
        // A peer without a usable range cannot place a quantised position.
        if (!range || !ReadQuantizedPosition(reader, next.position, *range)) return false;
    }
    uint32_t packed = 0;
    if (flags & kFullRotation) {
        if (!reader.ReadQuaternion(next.rotation)) return false;
    } else if (flags & kRotation) {
        if (!reader.ReadUInt32LE(packed)) return false;
        next.rotation = UnpackRotation(packed);
    }
    if ((flags & kScale) && !reader.ReadVector3(next.scale)) return false;
    if (!reader.AtEnd()) return false;
    target_ = next;
    hasTarget_ = true;
    return true;
}

bool NetworkTransform::ReadBehaviourState(Reader& reader, ClientId) {
    uint8_t flags = 0;
    if (!ReadState(reader, flags)) return false;
    if (IsOwner() || !isActiveAndEnabled()) return true;  // kept as the latest target
    if ((flags & kTeleport) || !interpolate) {
        Apply(target_);
        interpolating_ = false;
        return true;
    }
    // Starts from where the object is now, so a message that arrives mid-way causes no jump:
    // halfway from x = 0 to x = 2, a new target of 3 is approached from 1.
    from_ = Current();
    progress_ = 0;
    interpolating_ = true;
    return true;
}

}  // namespace net
