#pragma once

#include <memory>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"
#include "net/NetworkBehaviour.h"

namespace engine {
class AudioClip;
class AudioSource;
class Collider;
class MeshRenderer;
class ParticleSystem;
}  // namespace engine
class PlayerController;

// One tile of a trap grid. A safe tile glows while someone stands on it and fades back after they
// leave; an unsafe one shatters under the first player, who is slowed until the shatter ends, a
// safe tile or a reset volume. Every peer plays the tiles on its own; the host despawns the shards.
class TrapTile : public net::NetworkBehaviour {
public:
    engine::Color correctTileColor = engine::Color(0, 1, 0, 1);
    engine::Ref<engine::ParticleSystem> tileDestroyParticle;
    float lerpDuration = 1;               // seconds of the fade back
    float defaultTileColorThreshold = 2;  // seconds of real time before the fade starts
    std::shared_ptr<engine::AudioClip> tileShatterClip;
    std::shared_ptr<engine::AudioClip> glass_clink_clip;
    std::vector<engine::Ref<engine::Collider>> colliders;

    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::MeshRenderer> meshRen;
    engine::Color orgTileColor;
    bool isSafe = false;
    bool isSteppingOnTile = false;
    bool isDestroying = false;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnDestroy() override;

private:
    static bool IsPlayer(const engine::Collider& other);
    static PlayerController* OwnController(const engine::Collider& other);
    void SetColor(const engine::Color& color);
    engine::Color CurrentColor() const;
    engine::Coroutine Shatter();
    engine::Coroutine FadeBack();

    bool touched_ = false;
    engine::Ref<PlayerController> draggedByThisTile_;
    engine::CoroutineHandle fade_;
};
