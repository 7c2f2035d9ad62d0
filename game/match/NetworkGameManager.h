#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/accounts/LobbyHandler.h"
#include "game/match/Game.h"
#include "game/match/GameCategory.h"
#include "game/match/PlayerData.h"
#include "game/match/SpawnSearch.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"
#include "net/RpcTable.h"
#include "services/LobbyService.h"

namespace net {
class NetworkManager;
}

// The match manager: one per session. It counts rounds, loads scenes for everyone, tracks scene
// loads, eliminates players, decides at every round's end whether the session goes on, has a winner
// or returns to the lobby, keeps the online lobby record current, spawns the characters and round
// handlers, and takes every peer back to "Menu" when its session ends.
class NetworkGameManager : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(NetworkGameManager, NET_RPC(KillPlayerRpc, net::Target::Server, net::From::Anyone),
                  NET_RPC(GetWinnerPlayerDataRpc, net::Target::ClientsAndHost, net::From::Server))

    using GameCategory = ::GameCategory;

    // Per-App values written by sign-in and read by the roster.
    struct Statics {
        std::string localPlayerName;
        std::string localPlayerAuthId;
    };
    static Statics& statics();
    static engine::Ref<NetworkGameManager>& Instance();
    static std::string& localPlayerName() { return statics().localPlayerName; }
    static std::string& localPlayerAuthId() { return statics().localPlayerAuthId; }

    // ---- settings (from the scene) ----
    std::string playerNetworkObjectPrefab;  // networked template of the player character
    float player_spawn_height_offset = 1;
    std::vector<std::shared_ptr<Game>> gamesData;
    std::vector<std::shared_ptr<Map>> mapsData;
    bool allowJoiningStartedLobbies = false;
    bool closeSessionOnPause = true;
    bool dontStartAndEndRoundOn1Player = false;
    // Tints of the game details' category background.
    engine::Color SurvivalCategoryAmbienceColor = engine::Color(0.2f, 0.6f, 0.2f);
    engine::Color RaceCategoryAmbienceColor = engine::Color(0.2f, 0.4f, 0.8f);
    engine::Color Stepping_Stones_CategoryAmbienceColor = engine::Color(0.8f, 0.6f, 0.2f);

    // ---- state ----
    engine::Event<uint64_t> onSceneLoadedForClient;
    net::NetworkVariable<int32_t> currentRoundNumber;
    engine::Ref<net::NetworkManager> networkManager;
    int lastGameModeIndex = -1;
    std::string hostLobbyName = LobbyHandler::DEFAULT_LOBBY_SCENE;
    std::optional<services::Lobby> currentLobby;
    std::string currentLobbyID;
    int qualifiedRounds = 0;
    bool isLocalPlayerEliminated = false;
    bool isEliminatedScreenShown = false;
    bool isQualifiedScreenShown = false;
    bool isAllPlayersSpawned = false;
    bool allClientsLoadedScene = false;
    bool isGameStarted = false;
    int choosenGameModeIndex = 0;
    int choosenMapIndex = 0;
    std::vector<int> usedMapIndexes;
    std::vector<int> usedGameModeIndexes;
    PlayerData winnerClientData;
    bool isBusy = false;
    SpawnCapsule characterController;  // the player template's capsule, read from it on first use
    bool characterControllerRead = false;
    int notBeatedCounts = 0;

    NetworkGameManager();

    static std::string GetCategoryByString(GameCategory category) {
        return GameCategoryDisplayName(category);
    }

    // ---- session cycle ----
    void LoadScene(const std::string& sceneName);
    void StartGame();
    void InitializeSetup();
    void ClearData();
    void KillPlayer(uint64_t clientId);
    void OnGameEnd();
    void OnLocalPlayerEliminated();
    void OnHittedPlayer(uint64_t attackerId, uint64_t victimId);
    void CancelSession();
    void ForceShutDown();
    void OnConnectionStopped();
    void LoadMenu();
    void EnableAllMapsAndGames();
    void ResetNotChosenCounters();

    // ---- lobby record upkeep ----
    void ChangeLobbyStartStatus(bool isStarted);
    engine::Task<void> SecondTryChangeStatus(bool isStarted);
    void StartHeartBeatLobby(const std::string& lobbyId, float waitTimeSeconds);
    engine::Task<void> SendLobbyHeartbeat(std::string lobbyId);
    engine::Task<void> RemovePlayerFromLobby(std::string playerAuthId);

    // ---- spawning (host) ----
    engine::Coroutine SpawnAllPlayers(engine::Vector3 point1, engine::Vector3 point2, bool randomRotation,
                                      engine::Quaternion fixedRotation);
    engine::Coroutine SpawnClient(engine::Vector3 point1, engine::Vector3 point2, bool randomRotation,
                                  engine::Quaternion fixedRotation, uint64_t clientID);
    engine::Coroutine locateAndRequestSpawn(engine::Vector3 point1, engine::Vector3 point2,
                                            bool randomRotation, engine::Quaternion fixedRotation,
                                            uint64_t clientID);
    net::NetworkObject* SpawnClient(uint64_t clientId, engine::Vector3 position, engine::Quaternion rotation,
                                    bool isClientOwner, bool dontDestroyWithOwner);
    void SpawnGameHandler();
    // The capsule of the player template's controller, as the spawn search needs it: read from the
    // template once (a copy built inactive, so nothing of it runs) and kept.
    const SpawnCapsule& PlayerTemplateCapsule();

    // ---- remote calls ----
    void KillPlayerRpc(uint64_t clientId, net::RpcParams params = {});
    void GetWinnerPlayerDataRpc(const PlayerData& winner);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnNetworkSpawn() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void KillStep(uint64_t clientId);
    void SubscribeSceneEvents();
    void OnPlayerDataRemoved(const PlayerData& data);
    engine::Task<void> UpdateLobbyStartStatus(bool isStarted);
    services::UpdateLobbyOptions StartStatusUpdate(bool isStarted) const;
    engine::Coroutine HeartbeatLoop(std::string lobbyId, float waitTimeSeconds);
    bool SessionRuns() const;

    bool sceneEventsSubscribed_ = false;
    // The scene change of this scene was asked for; a second request in the same scene is dropped.
    bool sceneChangeRequested_ = false;
    std::optional<engine::SubscriptionId> hitSubscription_;  // host: AttackHandler::onHittedPlayer
};
