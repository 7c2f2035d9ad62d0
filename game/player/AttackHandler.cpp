/*
 * Plays a character's melee swing and checks the hits reported to it. A key press or tap goes
 * through OnAttackPressed to Swing, which switches an AttackTrigger on for the length of the
 * attack clip. HitOwnerRpc holds a reported hit against the scene's configured limits and the
 * state of both players. An accepted hit goes on as two calls: KnockOutPlayerRpc for damage and
 * knock-back, OnOwnerDamageRpc for the blood effect and the hit event.
 */
#include "game/player/AttackHandler.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "game/app/Utils.h"
#include "game/match/PlayerDataHandler.h"
#include "game/minigames/items/Item.h"
#include "game/player/AttackTrigger.h"
#include "game/player/HealthManager.h"
#include "game/player/ImpactReceiver.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerManager.h"
#include "game/player/TouchField.h"
#include "game/settings/TouchControls.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/SessionContext.h"

namespace {
constexpr const char* kAttackTrigger = "Attack";
// Names both the animator state Swing waits for and the clip AttackClipLength looks up, so the two
// must share this name in the controller.
constexpr const char* kAttackState = "Attack";
// Swing polls this layer. If the attack state sat on another one, the wait would not end and
// inAnimation would block further swings.
constexpr int kAttackLayer = 2;
}  // namespace

AttackHandler::Statics& AttackHandler::statics() {
    // Kept in a slot of the current App instead of a C++ static, so the shared hit event belongs
    // to that App.
    return engine::App::Current().Slot<Statics>();
}

void AttackHandler::Start() {
    if (!IsOwner()) return;
    if (!impactReceiver) impactReceiver = engine::Ref<ImpactReceiver>(GetComponent<ImpactReceiver>());
    isTouchControls = Utils::isTouchControls();
    BindTouchField();
}

void AttackHandler::Update() {
    // With touch controls the key is ignored and the tap handler from BindTouchField starts the
    // swing.
    if (!isTouchControls && app().input().GetKeyDown(Utils::attackKeyCode())) OnAttackPressed();
}

void AttackHandler::OnAttackPressed() {
    // Keys and taps both pass this test, so a swing cannot start while another is running.
    if (inAnimation || stopActivity) return;
    StartCoroutine(Swing());
}

// The held item's trigger comes first; empty hands, or an item without a trigger, fall back to
// pushAttack.
AttackTrigger* AttackHandler::CurrentTrigger() const {
    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get()) {
        if (Item* item = roster->GetPlayerHoldingItem(OwnerClientId()))
            if (AttackTrigger* trigger = item->attackTrigger.Get()) return trigger;
    }
    return pushAttack.Get();
}

engine::Coroutine AttackHandler::Swing() {
    inAnimation = true;
    if (controller) controller->isAttacking = true;
    if (anim) anim->SetTrigger(kAttackTrigger);
    // Setting the animator's trigger does not change the state at once, so the hit trigger stays
    // off until the attack state is reached.
    co_await engine::WaitUntil([this] { return anim && anim->GetLayerState(kAttackLayer) == kAttackState; });
    const float duration = AttackClipLength();
    // A held item can be despawned mid-swing (an exploding bomb): hold its trigger weakly.
    engine::Ref<AttackTrigger> trigger(CurrentTrigger());
    if (trigger) {
        // Cleared before the object is activated, so the mark of the last swing does not carry
        // over into this one.
        trigger->oneTimeHit = false;
        trigger->gameObject().SetActive(true);
    }
    co_await engine::WaitForSeconds(duration);
    inAnimation = false;
    if (controller) controller->isAttacking = false;
    // Uses the reference taken at the start of the swing: if the player has changed items since,
    // CurrentTrigger could name another trigger and leave this one on.
    if (trigger) trigger->gameObject().SetActive(false);
}

// Either sign is enough: the eliminated flag in the roster data or isDead on the character. The
// data is tested for existence before it is read, and without a roster nobody counts as out.
bool AttackHandler::IsOut(uint64_t clientId) const {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!roster) return false;
    if (roster->isPlayerDataExists(clientId) && roster->GetPlayerData(clientId).isEliminated) return true;
    if (net::NetworkObject* object = roster->GetPlayerObject(clientId))
        if (PlayerManager* player = object->GetComponent<PlayerManager>(); player && player->isDead)
            return true;
    return false;
}

// The largest force and damage any attack trigger in the scene is configured with (item triggers
// included, switched off or not): no honest swing sends more.
MeleeLimits AttackHandler::ConfiguredLimits() const {
    MeleeLimits limits;
    std::vector<AttackTrigger*> triggers;
    app().FindObjectsOfType<AttackTrigger>(triggers, true);
    // The force of every trigger counts, the damage only where it is enabled. A damage range of 10
    // to 21 allows 20; for 10 to 10 the inner max keeps 10 instead of 9.
    for (const AttackTrigger* trigger : triggers) {
        limits.maxForce = std::max(limits.maxForce, trigger->knockbackForce);
        // The damage range's upper end is exclusive.
        if (trigger->enableDamage)
            limits.maxDamage = std::max(
                limits.maxDamage, std::max(trigger->minDamageAmountOnHit, trigger->maxDamageAmountOnHit - 1));
    }
    return limits;
}

void AttackHandler::HitOwnerRpc(engine::Vector3 knockDirection, int32_t knockOutForce, int32_t damage,
                                net::RpcParams params) {
    NET_RPC_SEND(HitOwnerRpc, knockDirection, knockOutForce, damage, params);
    // The attacker is taken from the receive parameters, not from an argument the sender fills in;
    // the victim is the owner of this object.
    const uint64_t attacker = params.Receive.SenderClientId;
    const uint64_t victim = OwnerClientId();
    MeleeParties parties;
    parties.senderOwnsVictim = attacker == victim;
    parties.senderOut = IsOut(attacker);
    // Asking this object's own playerManager also covers a victim whose character the roster
    // cannot find.
    parties.victimOut = IsOut(victim) || (playerManager && playerManager->isDead);
    const MeleeVerdict verdict =
        CheckRelayedHit(MeleeHit{knockDirection, knockOutForce, damage}, ConfiguredLimits(), parties);
    if (verdict.rejection != MeleeRejection::None) {
        // Counted against the sender's connection: a flood costs a counter, not a log line each.
        if (net::NetworkManager* network = GetNetworkManager())
            network->Context().Reject(attacker, [&] {
                return "HitOwnerRpc from client " + std::to_string(attacker) + " on client " +
                       std::to_string(victim) + " dropped: " + MeleeRejectionText(verdict.rejection);
            });
        return;
    }
    statics().onHittedPlayer.Raise(attacker, victim);
    // Only the values of the verdict go on from here, not the raw arguments.
    KnockOutPlayerRpc(verdict.hit.direction, verdict.hit.force, verdict.hit.damage);
    // Also sent for a hit without damage: the flag is then false, so no blood is shown, but
    // onPlayerHit is still raised.
    OnOwnerDamageRpc(verdict.hit.damage > 0);
}

void AttackHandler::KnockOutPlayerRpc(engine::Vector3 knockDirection, int32_t knockOutForce, int32_t damage) {
    NET_RPC_SEND(KnockOutPlayerRpc, knockDirection, knockOutForce, damage);
    KnockoutLocalPlayer(knockDirection, float(knockOutForce), damage);
}

void AttackHandler::KnockoutLocalPlayer(engine::Vector3 direction, float force, int damage) {
    // A push with 0 damage leaves the health alone and still knocks the player back.
    if (damage > 0)
        if (HealthManager* health = healthManager.Get()) health->TakeDamage(damage);
    // Start returns before this lookup on a peer that does not own the character, so it is made
    // here when first needed.
    if (!impactReceiver) impactReceiver = engine::Ref<ImpactReceiver>(GetComponent<ImpactReceiver>());
    if (impactReceiver) impactReceiver->AddImpact(direction, force);
}

void AttackHandler::OnOwnerDamageRpc(bool playBloodParticle) {
    NET_RPC_SEND(OnOwnerDamageRpc, playBloodParticle);
    if (playBloodParticle && playerManager) playerManager->PlayHitParticle();
    onPlayerHit.Raise();
}

// Raises the same event as OnOwnerDamageRpc, without the blood effect.
void AttackHandler::OnLocalPlayerHitRpc() {
    NET_RPC_SEND(OnLocalPlayerHitRpc);
    onPlayerHit.Raise();
}

// The length of the controller's first clip named "Attack" (0 without one: the swing ends at once).
float AttackHandler::AttackClipLength() const {
    if (!anim || !anim->runtimeAnimatorController()) return 0;
    const engine::AnimationClip* clip = anim->runtimeAnimatorController()->FindClip(kAttackState);
    return clip ? clip->length : 0.0f;
}

// The tap handler is bound to this component: a character despawned mid-scene (a qualified racer)
// is never called by a later tap.
void AttackHandler::BindTouchField() {
    TouchControls* touch = TouchControls::Instance().Get();
    // Start calls this whatever isTouchControls says; without a TouchControls instance no tap
    // handler is bound.
    if (!touch) return;
    touchField = touch->touchField;
    if (TouchField* field = touchField.Get()) field->onClicked.Add(this, [this] { OnAttackPressed(); });
}
