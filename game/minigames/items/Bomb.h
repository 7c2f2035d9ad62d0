#pragma once

#include <cstdint>

#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class AudioSource;
class ParticleSystem;
}  // namespace engine
class Item;

// The bomb beside a held Item: a countdown on the shared server clock, stamped by the host when the
// bomb starts. Every peer counts down and shows the explosion on its own from the same stamp; only
// the host eliminates the holder and despawns the bomb afterwards.
class Bomb : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(Bomb, NET_RPC(StartTimerRpc, net::Target::ClientsAndHost, net::From::Server))

    engine::Ref<engine::ParticleSystem> explosionParticle;
    int32_t bombTimer = 30;  // blast time, seconds; the spawner sets it before spawning
    bool isNaturalBlast = false;
    engine::Ref<Item> item;
    engine::Ref<engine::AudioSource> bomb_burning_audioSource;
    engine::Ref<engine::AudioSource> explosion_audioSource;

    // Host to every peer: count down `bombBlastDuration` seconds from the server time `startTime`.
    void StartTimerRpc(int32_t startTime, int32_t bombBlastDuration);
    // Host: stop the countdown and despawn the bomb (without exploding when it has not yet).
    void DestroyBomb();

    void Awake() override;
    void Start() override;

private:
    engine::Coroutine CountdownLoop(int32_t startTime, int32_t bombBlastDuration);
    void Explode();
    double ServerTime() const;

    engine::CoroutineHandle countdown_;
    bool destroyed_ = false;
};
