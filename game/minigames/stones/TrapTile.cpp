/*
 * Reacts to players entering, staying on and leaving a tile's trigger: a safe tile changes colour
 * and later fades back, any other tile runs Shatter. Entry and exit steer the fade through fade_
 * and isSteppingOnTile, while isDestroying shuts the trigger callbacks once a shatter has begun.
 * draggedByThisTile_ remembers the own player this tile slowed, so that either the end of Shatter
 * or OnDestroy can release it.
 */
#include "game/minigames/stones/TrapTile.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/app/Utils.h"
#include "game/player/PlayerController.h"
#include "net/NetworkObject.h"

bool TrapTile::IsPlayer(const engine::Collider& other) {
    return other.CompareTag(Utils::PLAYER_TAG) || other.CompareTag(Utils::OTHER_PLAYER_TAG);
}

// The controller of this peer's own avatar when `other` is it ("Player" is only ever the own one).
PlayerController* TrapTile::OwnController(const engine::Collider& other) {
    if (!other.CompareTag(Utils::PLAYER_TAG)) return nullptr;
    return other.GetComponentInParent<PlayerController>();
}

engine::Color TrapTile::CurrentColor() const {
    const engine::MeshRenderer* mesh = meshRen.Get();
    return mesh && mesh->material() ? mesh->material()->color() : engine::Color();
}

void TrapTile::SetColor(const engine::Color& color) {
    if (engine::MeshRenderer* mesh = meshRen.Get(); mesh && mesh->material())
        mesh->material()->SetColor(color);
}

void TrapTile::OnTriggerEnter(engine::Collider& other) {
    if (!IsPlayer(other) || isDestroying) return;
    // The original colour has to be read at the first touch, before any SetColor, because FadeBack
    // returns the tile to it.
    if (!touched_) {
        touched_ = true;
        if (!meshRen) meshRen = engine::Ref<engine::MeshRenderer>(GetComponent<engine::MeshRenderer>());
        if (!audioSource) audioSource = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
        orgTileColor = CurrentColor();
    }
    PlayerController* own = OwnController(other);
    if (isSafe) {
        // A safe tile always frees the own player, also when someone else already stands on it.
        if (own) own->dragPlayer = false;
        // While the tile counts as occupied, a further entry neither replays the clink nor
        // repaints.
        if (isSteppingOnTile) return;
        // The fade must be stopped before its handle is cleared; otherwise the next exit could not
        // stop it and two fades would paint the same tile.
        if (fade_) StopCoroutine(fade_);
        fade_ = {};
        SetColor(correctTileColor);
        isSteppingOnTile = true;
        if (engine::AudioSource* source = audioSource.Get(); source && glass_clink_clip)
            source->PlayOneShot(glass_clink_clip);
        return;
    }
    if (own) {
        own->dragPlayer = true;
        draggedByThisTile_ = engine::Ref<PlayerController>(*own);
    }
    StartCoroutine(Shatter());
}

void TrapTile::OnTriggerStay(engine::Collider& other) {
    // With two players on the tile, the first to leave clears the flag. The other one's stay
    // callback sets it again, and FadeBack then keeps the tile lit.
    if (IsPlayer(other) && isSafe && !isDestroying) isSteppingOnTile = true;
}

void TrapTile::OnTriggerExit(engine::Collider& other) {
    if (!IsPlayer(other) || !isSafe || isDestroying) return;
    isSteppingOnTile = false;
    if (fade_) StopCoroutine(fade_);
    fade_ = StartCoroutine(FadeBack());
}

engine::Coroutine TrapTile::Shatter() {
    // Nothing here resets this flag, so a shatter is one-way.
    isDestroying = true;
    if (engine::MeshRenderer* mesh = meshRen.Get() ? meshRen.Get() : GetComponent<engine::MeshRenderer>())
        mesh->SetEnabled(false);
    for (engine::Ref<engine::Collider>& collider : colliders)
        if (engine::Collider* c = collider.Get()) c->SetEnabled(false);
    if (auto* body = GetComponent<engine::Rigidbody>()) body->SetIsKinematic(false);
    if (engine::AudioSource* source =
            audioSource.Get() ? audioSource.Get() : GetComponent<engine::AudioSource>();
        source && tileShatterClip) {
        source->pitch = app().random().Range(0.9f, 1.0f);
        source->PlayOneShot(tileShatterClip);
    }
    engine::ParticleSystem* particle = tileDestroyParticle.Get();
    if (particle) particle->Play();
    // Without a particle system the wait is 0 seconds. With a duration of 1.5 the slowed player is
    // released 1.5 real seconds after the effect starts.
    co_await engine::WaitForSecondsRealtime(particle ? particle->main.duration : 0);
    if (PlayerController* dragged = draggedByThisTile_.Get()) dragged->dragPlayer = false;
    draggedByThisTile_ = {};
    // Clients stop here with the mesh and listed colliders off; removing the network object is
    // left to the server.
    if (!IsServer()) co_return;
    if (net::NetworkObject* object = GetNetworkObject(); object && object->IsSpawned()) object->Despawn(true);
}

engine::Coroutine TrapTile::FadeBack() {
    co_await engine::WaitForSecondsRealtime(defaultTileColorThreshold);
    // Read after the delay, so the fade starts from the colour the tile shows at that moment.
    const engine::Color start = CurrentColor();
    for (float t = 0;;) {
        if (isSteppingOnTile) {
            SetColor(correctTileColor);
            break;
        }
        // With lerpDuration 2 and t 0.5 the tile is a quarter of the way back. The last step can
        // carry t past the duration; the clamp then gives exactly the original colour, which is
        // painted before the loop ends.
        SetColor(engine::Color::Lerp(start, orgTileColor, std::clamp(t / lerpDuration, 0.0f, 1.0f)));
        if (t >= lerpDuration) break;
        t += app().time().unscaledDeltaTime;
        co_await engine::NextFrame();
    }
    fade_ = {};
}

void TrapTile::OnDestroy() {
    // The host's despawn can end the shatter here before it frees the player it slowed.
    if (PlayerController* dragged = draggedByThisTile_.Get()) dragged->dragPlayer = false;
}
