/*
 * Replaces the motion of a body on the host when a peer pushes it, and has every peer play the
 * sounds. A push runs through ApplyKnockbackRpc and on to BallHitRpc; collisions take their own
 * path from OnCollisionEnter to BallCollideRpc.
 */
#include "game/minigames/teams/RBForce.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/App.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/AttackTrigger.h"

namespace {
constexpr float kDefaultKnockbackForce = 10;
constexpr float kZeroDirectionLength = 1e-5f;

bool Finite(const engine::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

void RBForce::Awake() {
    if (!rb) rb = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
}

float RBForce::LargestKnockbackForce() const {
    std::vector<AttackTrigger*> triggers;
    app().FindObjectsOfType<AttackTrigger>(triggers, true);
    if (triggers.empty()) return kDefaultKnockbackForce;
    // Starting at 0 keeps the result from being negative, so the clamp in ApplyKnockbackRpc always
    // has its bounds in order.
    int32_t largest = 0;
    for (const AttackTrigger* trigger : triggers) largest = std::max(largest, trigger->knockbackForce);
    return static_cast<float>(largest);
}

void RBForce::ApplyKnockbackRpc(engine::Vector3 knockDirection, float force) {
    NET_RPC_SEND(ApplyKnockbackRpc, knockDirection, force);
    // NaN would pass through the clamp unchanged and reach the body's velocity, so this test comes
    // first.
    if (!Finite(knockDirection) || !std::isfinite(force)) return;
    engine::Rigidbody* body = rb.Get();
    if (!body) return;
    // With a largest force of 12, a sent 500 becomes 12 and -500 becomes -12.
    force = std::clamp(force, -LargestKnockbackForce(), LargestKnockbackForce());
    // Dividing by the length keeps a long vector from multiplying the force: (0, 0, 3) with force
    // 10 gives 10 along z. A near-zero vector only stops the body.
    const float length = knockDirection.magnitude();
    const engine::Vector3 direction =
        length > kZeroDirectionLength ? knockDirection / length : engine::Vector3();
    body->SetVelocity(engine::Vector3());
    body->SetAngularVelocity(engine::Vector3());
    body->AddForce(direction * force, engine::ForceMode::VelocityChange);
    BallHitRpc();
}

void RBForce::BallHitRpc() {
    NET_RPC_SEND(BallHitRpc);
    if (engine::AudioSource* source = playerHitSource.Get()) source->Play();
}

void RBForce::BallCollideRpc() {
    NET_RPC_SEND(BallCollideRpc);
    // Read on the receiving peer, not before the send.
    if (!playSoundOnHit) return;
    if (engine::AudioSource* source = hitSource.Get()) {
        source->pitch = app().random().Range(0.8f, 1.0f);
        source->Play();
    }
}

void RBForce::OnCollisionEnter(const engine::Collision&) {
    if (!IsServer() || dontSendBallCollideRpc) return;
    BallCollideRpc();
}
