#pragma once

#include <cstdint>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"
#include "engine/math/Vector3.h"
#include "game/player/MeleeHitCheck.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

class AttackTrigger;
class HealthManager;
class ImpactReceiver;
class PlayerController;
class PlayerManager;
class TouchField;

// Melee attacks of the player character. A swing switches on a trigger volume on the attacker's
// peer; a hit on another player goes to the host on the victim's object, and the host relays it to
// the victim's owner, who takes the damage and the knock-back; every peer plays the hit effect.
class AttackHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(AttackHandler, NET_RPC(HitOwnerRpc, net::Target::Server, net::From::Anyone),
                  NET_RPC(KnockOutPlayerRpc, net::Target::Owner, net::From::Server),
                  NET_RPC(OnOwnerDamageRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(OnLocalPlayerHitRpc, net::Target::ClientsAndHost, net::From::Owner))

    struct Statics {
        // Raised on the host for every melee hit on a player: (attacker client id, victim client id).
        engine::Event<uint64_t, uint64_t> onHittedPlayer;
    };
    static Statics& statics();
    static engine::Event<uint64_t, uint64_t>& onHittedPlayer() { return statics().onHittedPlayer; }

    engine::Ref<PlayerManager> playerManager;
    engine::Ref<PlayerController> controller;
    engine::Ref<HealthManager> healthManager;
    engine::Ref<engine::Animator> anim;
    bool inAnimation = false;
    engine::Ref<AttackTrigger> pushAttack;
    engine::Ref<ImpactReceiver> impactReceiver;
    engine::Ref<TouchField> touchField;
    engine::Event<> onPlayerHit;  // on every copy when this player is hit
    bool isTouchControls = false;
    bool stopActivity = false;

    // Starts a swing unless one is running or attacks are stopped.
    void OnAttackPressed();
    void KnockoutLocalPlayer(engine::Vector3 direction, float force, int damage);

    // Attacker's peer to the host, on the victim's object.
    void HitOwnerRpc(engine::Vector3 knockDirection, int32_t knockOutForce, int32_t damage,
                     net::RpcParams params = {});
    // Host to the victim's owner.
    void KnockOutPlayerRpc(engine::Vector3 knockDirection, int32_t knockOutForce, int32_t damage);
    // Host to every peer: this player was hit (with blood when it took damage).
    void OnOwnerDamageRpc(bool playBloodParticle);
    // Owner to every peer: this player was knocked by a hazard.
    void OnLocalPlayerHitRpc();

    void Start() override;
    void Update() override;

private:
    engine::Coroutine Swing();
    AttackTrigger* CurrentTrigger() const;
    MeleeLimits ConfiguredLimits() const;
    bool IsOut(uint64_t clientId) const;
    float AttackClipLength() const;
    void BindTouchField();
};
