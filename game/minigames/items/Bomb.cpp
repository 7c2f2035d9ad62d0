/*
 * Counts a bomb down on each peer from one server time stamp and ends with its explosion. The host
 * sends the stamp, and each peer's coroutine compares it with the server clock, so no further
 * messages are needed until the blast. Explode plays the effects everywhere, then continues on the
 * host alone, which schedules the despawn and kills the holder. DestroyBomb also works before the
 * blast, because it stops the countdown and any pending despawn.
 */
#include "game/minigames/items/Bomb.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/minigames/items/Item.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

void Bomb::Awake() {
    item = engine::Ref<Item>(GetComponent<Item>());
}

double Bomb::ServerTime() const {
    net::NetworkManager* manager = GetNetworkManager();
    return manager ? manager->ServerTime() : 0.0;
}

void Bomb::Start() {
    if (!IsServer()) return;
    // The stamp is cut to whole seconds, so a bomb started at 12.7 counts from 12.
    StartTimerRpc(static_cast<int32_t>(static_cast<float>(ServerTime())), bombTimer);
}

void Bomb::StartTimerRpc(int32_t startTime, int32_t bombBlastDuration) {
    NET_RPC_SEND(StartTimerRpc, startTime, bombBlastDuration);
    // A repeated call restarts the countdown, so the running one is stopped first; otherwise both
    // would reach Explode.
    isNaturalBlast = false;
    if (countdown_) StopCoroutine(countdown_);
    countdown_ = StartCoroutine(CountdownLoop(startTime, bombBlastDuration));
}

engine::Coroutine Bomb::CountdownLoop(int32_t startTime, int32_t bombBlastDuration) {
    for (;;) {
        const float left = static_cast<float>(startTime - ServerTime() + bombBlastDuration);
        // The cut to an integer ends the loop once less than one second is left: with start 100
        // and duration 30, that is just after server time 129.
        if (static_cast<int32_t>(left) < 1) break;
        co_await engine::NextFrame();
    }
    isNaturalBlast = true;
    co_await engine::WaitForEndOfFrame();
    countdown_ = {};
    Explode();
}

// Runs as the countdown's last step, which is the bomb's only timed sequence.
void Bomb::Explode() {
    if (engine::ParticleSystem* particle = explosionParticle.Get()) particle->Play();
    if (engine::AudioSource* fuse = bomb_burning_audioSource.Get()) fuse->Stop();
    engine::AudioSource* blast = explosion_audioSource.Get();
    if (blast) blast->Play();
    if (auto* mesh = GetComponent<engine::MeshRenderer>()) mesh->SetEnabled(false);
    if (transform().childCount() > 0) transform().GetChild(0)->gameObject().SetActive(false);
    if (!IsServer()) return;
    float effectTime = 0;
    if (engine::ParticleSystem* particle = explosionParticle.Get()) effectTime = particle->main.duration;
    if (blast && blast->clip) effectTime = std::max(effectTime, blast->clip->length());
    // Scheduled before the holder checks, so the early return below cannot leave the bomb spawned.
    // Effects of 2 and 3.5 seconds give a delay of 3.5.
    Invoke([this] { DestroyBomb(); }, effectTime);
    // A holder who left in this very frame has no record any more: the bomb still goes, nobody dies.
    Item* held = item.Get();
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!held || !roster || !roster->isPlayerDataExists(held->holderID)) return;
    if (NetworkGameManager* manager = NetworkGameManager::Instance().Get())
        manager->KillPlayer(held->holderID);
}

void Bomb::DestroyBomb() {
    if (!IsServer() || destroyed_) return;
    StopAllCoroutines();
    CancelInvoke();
    countdown_ = {};
    net::NetworkObject* object = GetNetworkObject();
    if (!object || !object->IsSpawned()) return;
    // Set only once the object is known to be spawned, so a call that came too early does not
    // block a later one.
    destroyed_ = true;
    object->Despawn(true);
}
