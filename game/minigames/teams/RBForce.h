#pragma once

#include "engine/Ref.h"
#include "engine/math/Vector3.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class AudioSource;
class Rigidbody;
}  // namespace engine

// A rigid body players can push with a melee swing (the ball of the soccer map). The swing's peer
// asks the host for the push; the host moves the body and everyone sees it through the transform
// sync. The host also tells everyone about its collisions so each peer plays the knock sound.
class RBForce : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(RBForce, NET_RPC(ApplyKnockbackRpc, net::Target::Server, net::From::Anyone),
                  NET_RPC(BallHitRpc, net::Target::Everyone, net::From::Server),
                  NET_RPC(BallCollideRpc, net::Target::Everyone, net::From::Server,
                          net::Delivery::Unreliable))

    bool playSoundOnHit = false;
    engine::Ref<engine::AudioSource> hitSource;        // collisions
    engine::Ref<engine::AudioSource> playerHitSource;  // a player's push
    engine::Ref<engine::Rigidbody> rb;
    bool dontSendBallCollideRpc = false;

    // Any peer to the host: stop the body, then give it `force` metres per second along `knockDirection`
    // (mass plays no part). A non-finite value is dropped and the force is held to the largest
    // knock-back force of the scene's attack triggers, so no peer can throw the body further than an
    // honest swing does.
    void ApplyKnockbackRpc(engine::Vector3 knockDirection, float force);
    void BallHitRpc();
    void BallCollideRpc();

    // The largest knock-back force any attack trigger of the scene is configured with (10 without one).
    float LargestKnockbackForce() const;

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};
