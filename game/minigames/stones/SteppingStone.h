#pragma once

#include "engine/Ref.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class ParticleSystem;
}

// One stone of a pair: a rigged one breaks under the first player that touches it, on every peer.
class SteppingStone : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(SteppingStone, NET_RPC(MockDestroyRpc, net::Target::Everyone, net::From::Anyone))

    engine::Ref<engine::ParticleSystem> destroyParticle;
    bool isRigged = false;
    bool isDestroyed = false;

    // Any peer to everyone: break the stone here, once. A call for a stone that is not rigged is
    // ignored, so no peer can break the safe stones.
    void MockDestroyRpc();

    void OnTriggerEnter(engine::Collider& other) override;

private:
    void Break();
};
