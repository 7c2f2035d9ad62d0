#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/AnimatorParameters.h"
#include "net/NetworkBehaviour.h"

namespace net {

// Owner-authoritative sync of the AnimatorParameters on the same object: at each network tick the
// owner sends the parameters and layer states that changed and the triggers set since the last tick;
// the other peers apply them. Late joiners get the whole state with the spawn.
class NetworkAnimator : public NetworkBehaviour {
public:
    AnimatorParameters* parameters() const;

    void OnNetworkSpawn() override;
    void OnGainedOwnership() override;
    void OnNetworkTick() override;
    void WriteSpawnState(Writer& writer, ClientId forClient) const override;
    bool ReadSpawnState(Reader& reader) override;
    bool ReadBehaviourState(Reader& reader, ClientId sender) override;

private:
    void Remember(const AnimatorParameters& store);
    bool Apply(Reader& reader, AnimatorParameters& store);

    std::vector<AnimatorParameters::Parameter> sent_;
    std::vector<std::string> sentLayers_;
    uint64_t sentVersion_ = UINT64_MAX;
    std::vector<std::string> fired_;
    std::vector<const AnimatorParameters::Parameter*> changed_;
    Writer buffer_;
};

}  // namespace net
