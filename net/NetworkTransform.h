#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "net/NetworkBehaviour.h"
#include "net/TransformQuantization.h"

namespace net {

// Owner-authoritative sync of an object's local position, rotation and scale (relative to its parent,
// so it also serves child objects of a networked object). The owner sends what changed beyond the
// thresholds at each network tick; the other peers move toward each received state over one tick
// interval. Teleport snaps on every peer. A disabled component neither sends nor applies; when it is
// switched on it starts from the latest state it has received. States travel compact (see
// TransformQuantization.h): a position within NetworkConfig::TransformPositionRange to 3.9 mm over
// the default range, a rotation to 0.25 degrees; the spawn state and a teleport are exact.
class NetworkTransform : public NetworkBehaviour {
public:
    // Changes smaller than these are not sent (metres, degrees, scale units).
    float positionThreshold = 0.001f;
    float rotationAngleThreshold = 0.01f;
    float scaleThreshold = 0.001f;
    // Off: received states apply at once.
    bool interpolate = true;

    // Owner: moves the object at once, here and on every peer (no interpolation). Ignored, with a
    // warning, on a peer that does not own the object.
    void Teleport(const engine::Vector3& position, const engine::Quaternion& rotation,
                  const engine::Vector3& scale);
    // Whether this peer's changes are the ones that count.
    bool IsAuthority() const { return IsOwner(); }

    void OnNetworkSpawn() override;
    void OnNetworkTick() override;
    void OnGainedOwnership() override;
    void OnLostOwnership() override;
    void OnEnable() override;
    void LateUpdate() override;
    void WriteSpawnState(Writer& writer, ClientId forClient) const override;
    bool ReadSpawnState(Reader& reader) override;
    bool ReadBehaviourState(Reader& reader, ClientId sender) override;

private:
    struct State {
        engine::Vector3 position{};
        engine::Quaternion rotation = engine::Quaternion::identity();
        engine::Vector3 scale{1, 1, 1};
    };

    State Current() const;
    void Apply(const State& state);
    void Send(uint8_t flags, const State& state);
    bool ReadState(Reader& reader, uint8_t& flags);
    float TickInterval() const;
    // The session's position range, or null when it is unusable (positions then go in full).
    const PositionRange* Range() const;

    State lastSent_;
    bool hasSent_ = false;
    State from_, target_;
    bool hasTarget_ = false;
    bool interpolating_ = false;
    float progress_ = 0;
    Writer buffer_;
};

}  // namespace net
