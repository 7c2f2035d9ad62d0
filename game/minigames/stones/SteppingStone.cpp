/*
 * Breaks a rigged stone once when a player steps on it. The trigger sends MockDestroyRpc, whose
 * handler hides the stone, turns off its collider and plays the effects, while the host despawns
 * the object after a delay.
 */
#include "game/minigames/stones/SteppingStone.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/app/Utils.h"
#include "net/NetworkObject.h"

void SteppingStone::OnTriggerEnter(engine::Collider& other) {
    if (!isRigged || isDestroyed) return;
    // Each peer breaks the stone under its own player; the host also under everyone else's copy.
    if (other.CompareTag(Utils::PLAYER_TAG) || (IsServer() && other.CompareTag(Utils::OTHER_PLAYER_TAG)))
        MockDestroyRpc();
}

void SteppingStone::MockDestroyRpc() {
    NET_RPC_SEND(MockDestroyRpc);
    // Checked again because several peers can report the same stone before the first break reaches
    // them.
    if (!isRigged || isDestroyed) return;
    Break();
}

void SteppingStone::Break() {
    isDestroyed = true;
    if (auto* mesh = GetComponent<engine::MeshRenderer>()) mesh->SetEnabled(false);
    if (auto* collider = GetComponent<engine::MeshCollider>()) collider->SetEnabled(false);
    engine::ParticleSystem* particle = nullptr;
    if (transform().childCount() > 0)
        particle = transform().GetChild(0)->gameObject().GetComponent<engine::ParticleSystem>();
    // A particle system on the first child wins over the assigned one.
    if (!particle) particle = destroyParticle.Get();
    if (particle) particle->Play();
    float breakTime = particle ? particle->main.duration : 0;
    if (auto* sound = GetComponent<engine::AudioSource>()) {
        sound->pitch = app().random().Range(0.8f, 1.0f);
        sound->Play();
        // The clip length replaces the particle duration, even if shorter; a source without a clip
        // gives no delay.
        breakTime = sound->clip ? sound->clip->length() : 0;
    }
    if (!IsServer()) return;
    Invoke(
        [this] {
            // Looked up after the delay, since the object may have been despawned in the meantime.
            net::NetworkObject* object = GetNetworkObject();
            if (object && object->IsSpawned()) object->Despawn(true);
        },
        breakTime);
}
