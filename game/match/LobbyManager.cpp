/*
 * Takes a lobby scene from its setup to the start of the match. Awake claims the instance slot and
 * sets up the match manager, then Start runs a coroutine that prepares the UI on each peer and, on
 * the server, waits for the clients to load. Characters come by two routes that meet in
 * SpawnPlayer: a loop over the connected ids, then a subscription for later loaders. StartGame and
 * OnDestroy both end that subscription.
 */
#include "game/match/LobbyManager.h"

#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/math/Quaternion.h"
#include "game/app/PlayerStatus.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/match/LobbyPlayersHandler.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PauseManager.h"
#include "game/match/PlayerCounter.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/SpawnRange.h"
#include "game/matchmaking/ChatManager.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkManager.h"

namespace {
constexpr float kSpawnStartDelay = 0.1f;  // real seconds between the last load and the first spawn
}

engine::Ref<LobbyManager>& LobbyManager::Instance() {
    return engine::App::Current().Instance<LobbyManager>();
}

void LobbyManager::Awake() {
    // A duplicate leaves here with registered_ still false, so it neither sets up the match a
    // second time nor runs the start sequence.
    if (!RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) return;
    registered_ = true;
    networkGameManager = NetworkGameManager::Instance();
    playerDataHandler = PlayerDataHandler::Instance();
    if (NetworkGameManager* match = networkGameManager.Get()) match->InitializeSetup();
}

void LobbyManager::OnDestroy() {
    if (summonSubscription_)
        if (NetworkGameManager* match = networkGameManager.Get())
            match->onSceneLoadedForClient.Remove(*summonSubscription_);
    summonSubscription_.reset();
    engine::Ref<LobbyManager>& instance = app().Instance<LobbyManager>();
    // The slot is cleared only if it still points here, so destroying a duplicate does not
    // unregister the instance that won.
    if (instance.Get() == this) instance = {};
}

void LobbyManager::Start() {
    if (registered_) StartCoroutine(StartSequence());
}

engine::Coroutine LobbyManager::StartSequence() {
    // The first call of a session builds the list; on a later return to the lobby it only hides
    // the dead markers left from the match.
    if (LobbyPlayersHandler* list = LobbyPlayersHandler::Instance().Get()) list->InitializeList(true);
    if (NetworkGameManager* match = networkGameManager.Get())
        match->hostLobbyName = app().sceneManager().activeSceneName();
    if (LoadingScreen* loading = LoadingScreen::Instance().Get())
        loading->ShowLoadingScreen("Loading Lobby", true);
    PlayerStatus::UpdatePlayerStatus(PlayerStatus::Status::PLAYING);
    if (ChatManager* chat = ChatManager::Instance().Get()) chat->EnableChat();
    if (PlayerCounter* counter = PlayerCounter::Instance().Get()) counter->CounterUIEnable(true);
    if (PauseManager* pause = PauseManager::Instance().Get()) pause->AllowPausing = true;
    if (IsServer()) {
        engine::Ref<NetworkGameManager> match = networkGameManager;
        co_await engine::WaitForSecondsRealtime(waitFor1SecondRealtime);
        // A match manager that disappears ends the wait too, otherwise the coroutine would hang on
        // a flag nobody can set. The local reference is tested again after the waits for the same
        // reason.
        co_await engine::WaitUntil([match] { return !match || match->allClientsLoadedScene; });
        co_await engine::WaitForSecondsRealtime(kSpawnStartDelay);
        if (net::NetworkManager* network = GetNetworkManager()) {
            // Looping over a copy keeps the walk valid even if the set of connected clients
            // changes while characters are being spawned.
            const std::vector<uint64_t> ids = network->ConnectedClientsIds();
            for (uint64_t id : ids) {
                // A server without a player of its own places only its clients.
                if (!network->IsHost() && id == network->LocalClientId()) continue;
                SpawnPlayer(id);
            }
        }
        // Subscribed only after the loop, with no wait in between. A client whose load was already
        // covered by the loop is not summoned again, and one that loads later is not missed.
        if (NetworkGameManager* m = match.Get())
            summonSubscription_ =
                m->onSceneLoadedForClient.Add(this, [this](uint64_t id) { SummonPlayer(id); });
    }
    // Runs on clients and server alike. The loading screen stays up until an object with the
    // player tag exists.
    co_await engine::WaitUntil([this] { return app().FindWithTag(Utils::PLAYER_TAG) != nullptr; });
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) loading->HideLoadingScreen();
    if (PlayerManager* local = PlayerManager::Local().Get()) local->EnableLocalPlayer();
}

void LobbyManager::SummonPlayer(uint64_t clientId) {
    StartCoroutine(SummonAfterWait(clientId));
}

engine::Coroutine LobbyManager::SummonAfterWait(uint64_t clientId) {
    co_await engine::WaitForSecondsRealtime(waitFor1SecondRealtime);
    // The roster is asked after the wait, not before, because the player may have left during that
    // second.
    PlayerDataHandler* roster = playerDataHandler.Get();
    if (roster && roster->isPlayerDataExists(clientId)) SpawnPlayer(clientId);
}

void LobbyManager::SpawnPlayer(uint64_t clientId) {
    NetworkGameManager* match = networkGameManager.Get();
    if (!match) return;
    const SpawnRange* range = spawnRange.Get();
    // Without a spawn range both corners are the default vector, so the spawn still goes ahead.
    StartCoroutine(match->SpawnClient(range ? range->lower() : engine::Vector3(),
                                      range ? range->upper() : engine::Vector3(), true,
                                      engine::Quaternion::identity(), clientId));
}

void LobbyManager::StartGame() {
    if (!IsServer()) return;
    // Unsubscribing comes before the match starts, because the same event also reports clients
    // loading the next scenes, and those must not be given lobby characters.
    if (summonSubscription_)
        if (NetworkGameManager* match = networkGameManager.Get())
            match->onSceneLoadedForClient.Remove(*summonSubscription_);
    summonSubscription_.reset();
    if (NetworkGameManager* match = networkGameManager.Get()) match->StartGame();
}
