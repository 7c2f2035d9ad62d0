#pragma once

#include <cstdint>
#include <optional>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "net/NetworkBehaviour.h"

class NetworkGameManager;
class PlayerDataHandler;
class SpawnRange;

// Prepares a lobby scene on each peer: a fresh session, the loading screen over the wait, the host
// spawning a character for every connected player (and for each one who finishes loading later),
// and control handed to the local player once its character exists. It also starts the match.
class LobbyManager : public net::NetworkBehaviour {
public:
    static engine::Ref<LobbyManager>& Instance();

    engine::Ref<SpawnRange> spawnRange;
    engine::Ref<NetworkGameManager> networkGameManager;
    engine::Ref<PlayerDataHandler> playerDataHandler;
    float waitFor1SecondRealtime = 1;

    // Host: spawns a player who finished loading the lobby late, a second later, if still there.
    void SummonPlayer(uint64_t clientId);
    void SpawnPlayer(uint64_t clientId);
    // Host only: stops summoning late loaders and starts the match.
    void StartGame();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Coroutine StartSequence();
    engine::Coroutine SummonAfterWait(uint64_t clientId);

    bool registered_ = false;
    std::optional<engine::SubscriptionId> summonSubscription_;
};
