/*
 * Runs a multiplayer session from lobby to winner: it changes scenes, records deaths, picks the
 * next scene when a round ends, places players and keeps the lobby record up to date. LoadScene
 * starts a change and closes the gate sceneChangeRequested_, which the local load-complete event
 * opens again, so a round ends once per scene. Deaths and spawns are carried out on the host, with
 * the roster in PlayerDataHandler as the shared record of who is alive. Lobby requests run as
 * tasks beside the game and log their service failures. The paths out of a session meet in
 * LoadMenu, which destroys this object.
 */
#include "game/match/NetworkGameManager.h"

#include <chrono>
#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/platform/Cursor.h"
#include "game/accounts/LobbyHandler.h"
#include "game/app/GameLife.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/Toast.h"
#include "game/match/ConnectionManager.h"
#include "game/match/LobbyHeartbeatPolicy.h"
#include "game/match/PhysicsSpawnQueries.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/RewardsManager.h"
#include "game/match/RoundEndDecision.h"
#include "game/matchmaking/InternetConnectionChecker.h"
#include "game/minigames/items/Item.h"
#include "game/player/AttackHandler.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkSceneManager.h"
#include "services/Exceptions.h"
#include "services/Services.h"

namespace {

// How long a lobby-service notice stays on screen.
constexpr float kNoticeSeconds = 2;

// The spelling matters beyond the log: StartStatusUpdate publishes this text as the lobby's start
// value.
const char* BoolText(bool v) {
    return v ? "True" : "False";
}
// An empty string is blank too, since the search then finds no character at all. This is the test
// for having no lobby id.
bool IsBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}
// A spawn the networking layer refused leaves no half-made object behind: it is logged and the
// object destroyed.
bool SpawnedOrDiscarded(engine::App& app, engine::GameObject& object, net::SpawnResult result) {
    if (result == net::SpawnResult::Ok) return true;
    app.log().Error("Spawning " + object.name() + " failed (result " +
                    std::to_string(static_cast<int>(result)) + "); the object is destroyed");
    app.Destroy(object);
    return false;
}

// Null when the App has no services; the lobby tasks then end without doing anything.
services::LobbyService* LobbyServiceOf(engine::App& app) {
    services::Services* services = services::Services::Find(app);
    return services ? &services->Lobby() : nullptr;
}

}  // namespace

// Kept in a slot of the current App, so the values belong to that App and not to the whole
// process.
NetworkGameManager::Statics& NetworkGameManager::statics() {
    return engine::App::Current().Slot<Statics>();
}

engine::Ref<NetworkGameManager>& NetworkGameManager::Instance() {
    return engine::App::Current().Instance<NetworkGameManager>();
}

// Every peer may read the round number but only the server may write it, which is why
// InitializeSetup sets it under IsServer().
NetworkGameManager::NetworkGameManager()
    : currentRoundNumber(this, "currentRoundNumber", 0, net::ReadPermission::Everyone,
                         net::WritePermission::Server) {}

void NetworkGameManager::Awake() {
    // A later duplicate goes with its scene.
    if (!RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) return;
    // -1 matches no index in gamesData. A duplicate has returned above, so it neither gets here
    // nor is kept across scene loads.
    lastGameModeIndex = -1;
    app().DontDestroyOnLoad(gameObject());
}

// Hooks this manager up to the connection, the roster and the internet check. An object that does
// not exist at this moment is skipped and not tried again here, so those have to be registered
// before Start runs.
void NetworkGameManager::Start() {
    networkManager = net::NetworkManager::Singleton();
    // The disabled flags and counters sit on the map and game mode entries and not on this
    // component, so values from an earlier session are cleared before this one uses them.
    EnableAllMapsAndGames();
    ResetNotChosenCounters();
    if (ConnectionManager* connection = ConnectionManager::Instance().Get()) {
        connection->onClientStopped.Add(this, [this] { OnConnectionStopped(); });
        connection->onSessionStarted.Add(this, [this] { SubscribeSceneEvents(); });
    }
    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get()) {
        roster->onPlayerDataRemoved.Add(this, [this](const PlayerData& d) { OnPlayerDataRemoved(d); });
        roster->onLocalPlayerEliminated.Add(this, [this] { OnLocalPlayerEliminated(); });
    }
    if (InternetConnectionChecker* checker = InternetConnectionChecker::Instance().Get())
        checker->onInternetCrash.Add(this, [this] { ForceShutDown(); });
}

void NetworkGameManager::OnNetworkSpawn() {
    // Melee hits are reported on the host only; the held item passes there.
    if (IsServer() && !hitSubscription_)
        hitSubscription_ = AttackHandler::onHittedPlayer().Add(
            this, [this](uint64_t attacker, uint64_t victim) { OnHittedPlayer(attacker, victim); });
}

void NetworkGameManager::OnDestroy() {
    // Through this component's own App: destruction may run while no App is current.
    if (hitSubscription_) app().Slot<AttackHandler::Statics>().onHittedPlayer.Remove(*hitSubscription_);
    hitSubscription_.reset();
    // The networking manager may outlive this component within the frame: leave its events now.
    if (net::NetworkManager* manager = networkManager.Get()) {
        net::NetworkSceneManager& scenes = manager->SceneManager();
        scenes.OnLoad.RemoveAll(this);
        scenes.OnLoadComplete.RemoveAll(this);
        scenes.OnLoadEventCompleted.RemoveAll(this);
    }
    ResetNotChosenCounters();
}

// Asks the networking singleton when the stored reference is empty, for instance before Start has
// set it. Being server or client is enough, so a host and a pure client both count.
bool NetworkGameManager::SessionRuns() const {
    net::NetworkManager* nm = networkManager.Get();
    if (!nm) nm = net::NetworkManager::Singleton();
    return nm && (nm->IsServer() || nm->IsClient());
}

// ---------------------------------------------------------------- session cycle

void NetworkGameManager::LoadScene(const std::string& sceneName) {
    // Two round ends in one scene would load twice and count the round twice.
    if (sceneChangeRequested_) return;
    sceneChangeRequested_ = true;
    // The flags drop as soon as the change is requested, so code that runs before the load event
    // does not take the old scene's state for the new one's.
    isGameStarted = false;
    isAllPlayersSpawned = false;
    allClientsLoadedScene = false;
    if (net::NetworkManager* manager = GetNetworkManager()) manager->SceneManager().LoadScene(sceneName);
}

// The lobby update is started first but not waited for; the scene change goes ahead whether or not
// the service accepts it.
void NetworkGameManager::StartGame() {
    ChangeLobbyStartStatus(true);
    LoadScene(Utils::GAME_SELECTION_SCENE);
}

// Returns a session to its starting state. The round count is logged before it is cleared, and the
// lobby is marked as not started, which also unlocks it.
void NetworkGameManager::InitializeSetup() {
    Utils::DebugLog("Qualified " + std::to_string(qualifiedRounds) + " rounds!");
    ChangeLobbyStartStatus(false);
    isLocalPlayerEliminated = false;
    isEliminatedScreenShown = false;
    qualifiedRounds = 0;
    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get()) roster->ResetAllData();
    ClearData();
    if (IsServer()) {
        currentRoundNumber.SetValue(0);
        const int64_t ms = app().time().WallClockMilliseconds();
        // Only the host seeds here, with the millisecond part of the clock: a time of 1234567
        // gives 567, so the seed lies between 0 and 999.
        app().random().InitState(static_cast<int32_t>(ms % 1000));
    }
}

// Forgets which maps and game modes were used and who won, so that the next match starts with the
// full choice.
void NetworkGameManager::ClearData() {
    usedMapIndexes.clear();
    usedGameModeIndexes.clear();
    winnerClientData = PlayerData{};
}

void NetworkGameManager::SubscribeSceneEvents() {
    // Sessions can start more than once while this object lives. A second set of handlers would
    // raise onSceneLoadedForClient twice for each client.
    if (sceneEventsSubscribed_) return;
    sceneEventsSubscribed_ = true;
    net::NetworkManager* manager = GetNetworkManager();
    if (!manager) return;
    net::NetworkSceneManager& scenes = manager->SceneManager();
    // Repeats what LoadScene does, for the peers that did not request the change themselves.
    scenes.OnLoad.Add(this, [this](uint64_t, const std::string&) {
        isGameStarted = false;
        isAllPlayersSpawned = false;
        allClientsLoadedScene = false;
    });
    scenes.OnLoadComplete.Add(this, [this](uint64_t clientId, const std::string&) {
        net::NetworkManager* nm = GetNetworkManager();
        // Reopens the gate only when this peer's own load is done; another client finishing first
        // must not allow the next change.
        if (nm && clientId == nm->LocalClientId()) sceneChangeRequested_ = false;
        if (!nm || !nm->IsServer()) return;
        // A server without its own client has no player of its own to place.
        if (nm->IsHost() || clientId != nm->LocalClientId()) onSceneLoadedForClient.Raise(clientId);
    });
    scenes.OnLoadEventCompleted.Add(
        this, [this](const std::string&, const std::vector<uint64_t>&, const std::vector<uint64_t>&) {
            // Set whatever the two client lists contain; they are not looked at.
            allClientsLoadedScene = true;
        });
}

// The entry point for either side. The host acts directly, a client asks the host, and both end in
// KillStep.
void NetworkGameManager::KillPlayer(uint64_t clientId) {
    if (IsServer()) {
        KillStep(clientId);
        return;
    }
    KillPlayerRpc(clientId);
}

void NetworkGameManager::KillStep(uint64_t clientId) {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!roster) return;
    if (!roster->isPlayerDataExists(clientId)) {
        app().log().Warning("KillPlayer: no roster record for client " + std::to_string(clientId) +
                            "; ignored");
        return;
    }
    // This is a copy, so the change has to be handed back through UpdatePlayerData to reach the
    // roster.
    PlayerData data = roster->GetPlayerData(clientId);
    // An already eliminated player is not written again, so the roster gets one update per
    // elimination. The death call below is still made, provided the player has an object.
    if (!data.isEliminated) {
        data.isEliminated = true;
        roster->UpdatePlayerData(data);
    }
    if (net::NetworkObject* object = roster->GetPlayerObject(clientId)) {
        if (PlayerManager* player = object->GetComponent<PlayerManager>()) {
            player->DieRpc(clientId);
            player->isDead = true;
        }
    }
}

void NetworkGameManager::KillPlayerRpc(uint64_t clientId, net::RpcParams params) {
    NET_RPC_SEND(KillPlayerRpc, clientId, params);
    // Runs on the host: a client may only report its own player's death.
    if (clientId != params.Receive.SenderClientId) {
        app().log().Warning("KillPlayerRpc for client " + std::to_string(clientId) + " from client " +
                            std::to_string(params.Receive.SenderClientId) + " ignored");
        return;
    }
    KillStep(clientId);
}

void NetworkGameManager::OnGameEnd() {
    // The gate is tested here as well as in LoadScene, because the winner case sends rewards
    // before the scene change and must not do so twice.
    if (sceneChangeRequested_) return;  // this scene has already ended
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    const int alive = roster ? roster->GetAlivePlayerCount() : 0;
    std::string next;
    // The decision rests on two numbers, the living players and the current round. Without a
    // roster the count is 0.
    switch (RoundEndDecision::Decide(alive, currentRoundNumber.Value())) {
        case RoundEndDecision::Next::GameSelection:
            next = Utils::GAME_SELECTION_SCENE;
            break;
        case RoundEndDecision::Next::Winner: {
            // Takes the first living player without a further check, so Winner may be decided only
            // when the roster has one.
            const uint64_t winnerId = roster->GetAlivePlayerIdsList().front();
            winnerClientData = roster->GetPlayerData(winnerId);
            // Sent before LoadScene, so the winner is told while the finished round is still the
            // current scene.
            GetWinnerPlayerDataRpc(winnerClientData);
            Utils::DebugLog("Winning player name " + winnerClientData.playerName.ToString());
            next = Utils::WINNING_SCENE;
            break;
        }
        case RoundEndDecision::Next::Lobby:
            next = LobbyHandler::CurrentSelectedLobbyMapScene();
            break;
    }
    LoadScene(next);
}

void NetworkGameManager::GetWinnerPlayerDataRpc(const PlayerData& winner) {
    NET_RPC_SEND(GetWinnerPlayerDataRpc, winner);
    // The call reaches more peers than the winner; the others stop here, so the reward is given on
    // the winner's own machine.
    if (!GetNetworkManager() || winner.clientId != GetNetworkManager()->LocalClientId()) return;
    Utils::DebugLog("Man of the match");
    // The winner has passed the final round too, so it counts in full: winning in round 3 gives 3,
    // whereas being eliminated in round 3 gives 2.
    qualifiedRounds = currentRoundNumber.Value();
    if (RewardsManager* rewards = RewardsManager::Instance().Get()) rewards->CalculateAndGiveRewards(true);
}

void NetworkGameManager::OnLocalPlayerEliminated() {
    if (isLocalPlayerEliminated) return;  // the roster repeats the event; the reward is once a session
    isLocalPlayerEliminated = true;
    const int round = currentRoundNumber.Value();
    // The round in which the player went out does not count as qualified: round 3 gives 2 and
    // round 1 gives 0. The test keeps a round number of 0 from giving -1.
    qualifiedRounds = round > 0 ? round - 1 : 0;
    Utils::DebugLog("I GOT ELIMINATED! Total qualified rounds " + std::to_string(qualifiedRounds));
    if (RewardsManager* rewards = RewardsManager::Instance().Get()) rewards->CalculateAndGiveRewards(false);
}

// Passes the attacker's held item to the victim. The steps go from cheap refusals to the transfer:
// the attacker must hold something, the victim must be alive and empty-handed, and the item itself
// must allow it.
void NetworkGameManager::OnHittedPlayer(uint64_t attackerId, uint64_t victimId) {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!roster) return;
    Item* item = roster->GetPlayerHoldingItem(attackerId);
    if (!item) return;
    // A dead or eliminated victim (a late hit on a ragdoll) never takes the item over.
    if (!roster->isPlayerDataExists(victimId) || roster->GetPlayerData(victimId).isEliminated) return;
    if (net::NetworkObject* victim = roster->GetPlayerObject(victimId))
        if (PlayerManager* player = victim->GetComponent<PlayerManager>(); player && player->isDead) return;
    // One item per player: without this check the victim would end up holding two.
    if (roster->GetPlayerHoldingItem(victimId)) {
        Utils::DebugLog("Player " + std::to_string(victimId) + " is already holding item");
        return;
    }
    if (item->giveItemOnHittedPlayer) item->SetHolder(victimId);
}

// ---------------------------------------------------------------- leaving

void NetworkGameManager::ForceShutDown() {
    // The lobby is left even if no session is running, since a lobby can exist before a session
    // starts or after it has stopped.
    RemovePlayerFromLobby(localPlayerAuthId());
    if (SessionRuns())
        if (ConnectionManager* connection = ConnectionManager::Instance().Get())
            connection->StopSession(false);
}

void NetworkGameManager::OnApplicationQuit() {
    ForceShutDown();
}

void NetworkGameManager::OnApplicationPause(bool paused) {
    // Acts on going to the background and not on coming back, and only if the setting asks for it
    // while a session is running.
    if (!paused || !closeSessionOnPause || !SessionRuns()) return;
    // The message is set before the shutdown, so it is already in place when the shutdown leads
    // back to the menu.
    GameLife::SetError("CONNECTION LOST!",
                       "Putting game on background while in multiplayer is not supported!");
    ForceShutDown();
}

// The deliberate way out. It goes to the menu at once, without the delay used in
// OnConnectionStopped, and removes the connection object even if no session was running.
void NetworkGameManager::CancelSession() {
    RemovePlayerFromLobby(localPlayerAuthId());
    ConnectionManager* connection = ConnectionManager::Instance().Get();
    if (SessionRuns() && connection) connection->StopSession(true);
    if (connection) app().Destroy(connection->gameObject());
    LoadMenu();
}

void NetworkGameManager::OnConnectionStopped() {
    RemovePlayerFromLobby(localPlayerAuthId());
    // A match may have hidden or locked the cursor, and the menu needs it free.
    app().cursor().visible = true;
    app().cursor().lockState = engine::CursorLockMode::None;
    if (ConnectionManager* connection = ConnectionManager::Instance().Get())
        app().Destroy(connection->gameObject());
    // The menu follows a tenth of a second later, after the stop event that called this method has
    // finished.
    Invoke([this] { LoadMenu(); }, 0.1f);
}

// Awake made this object survive scene loads, so it has to be destroyed by hand or it would follow
// into the menu. The load uses the App's own scene manager and not the network one, so it moves
// this peer alone.
void NetworkGameManager::LoadMenu() {
    app().Destroy(gameObject());
    app().sceneManager().LoadScene(Utils::MENU_SCENE);
}

// Clears the flags MapsAndGamesHandler writes in ApplyToAssets, so a fresh manager starts with the
// full choice.
void NetworkGameManager::EnableAllMapsAndGames() {
    for (auto& map : mapsData) map->isDisabled = false;
    for (auto& game : gamesData) game->isDisabled = false;
}

// Called at both ends of this object's life, because the counters belong to the table entries and
// would otherwise carry over.
void NetworkGameManager::ResetNotChosenCounters() {
    for (auto& game : gamesData) game->notChosenCounter = 0;
    for (auto& map : mapsData) map->notChosenCounter = 0;
    Utils::DebugLog("All game modes and maps notChosenCounter have been reset.");
}

// ---------------------------------------------------------------- lobby record upkeep

void NetworkGameManager::ChangeLobbyStartStatus(bool isStarted) {
    // Both conditions are needed: a session without a lobby has no record to update, and a client
    // leaves the record to the host.
    if (IsBlank(currentLobbyID) || !IsHost()) {
        Utils::DebugLog("Didnt updated lobby status! Lobby id " + currentLobbyID +
                        " Is host: " + BoolText(IsHost()));
        return;
    }
    // The returned task is not awaited, so callers such as StartGame carry on while the request is
    // under way.
    UpdateLobbyStartStatus(isStarted);
}

engine::Task<void> NetworkGameManager::UpdateLobbyStartStatus(bool isStarted) {
    services::LobbyService* lobby = LobbyServiceOf(app());
    if (!lobby) co_return;
    // Holds the reason beyond the catch block, so that the log line and the retry run after the
    // exception has been dealt with.
    std::string failure;
    try {
        co_await lobby->UpdateLobby(currentLobbyID, StartStatusUpdate(isStarted));
        Utils::DebugLog(std::string("Updated Lobby Start Status to ") + BoolText(isStarted));
        co_return;
    } catch (const services::LobbyServiceException& e) {
        failure = e.ReasonName();
    }
    Utils::DebugLog("First Try Failed! " + failure);
    // One further attempt follows at once, without a pause. If that fails too, the lobby keeps its
    // old status until the next change.
    SecondTryChangeStatus(isStarted);
}

// Builds the same update for both attempts. A started session with mid-match joining off gives a
// locked lobby; with joining on, or when the session is not started, the lobby is unlocked.
services::UpdateLobbyOptions NetworkGameManager::StartStatusUpdate(bool isStarted) const {
    services::UpdateLobbyOptions options;
    options.data["Is Started"] = services::DataObject{services::DataVisibility::Public, BoolText(isStarted),
                                                      services::DataIndex::None};
    // A started lobby stays open to joiners only when the session allows joining mid-match.
    options.isLocked = isStarted && !allowJoiningStartedLobbies;
    return options;
}

engine::Task<void> NetworkGameManager::SecondTryChangeStatus(bool isStarted) {
    services::LobbyService* lobby = LobbyServiceOf(app());
    if (!lobby) co_return;
    try {
        co_await lobby->UpdateLobby(currentLobbyID, StartStatusUpdate(isStarted));
        Utils::DebugLog(std::string("Updated Lobby Start Status to ") + BoolText(isStarted));
    } catch (const services::LobbyServiceException& e) {
        // The end of the line for this update: the failure is logged and the game goes on.
        Utils::DebugLog("Second Try Failed! " + e.ReasonName());
    }
}

void NetworkGameManager::StartHeartBeatLobby(const std::string& lobbyId, float waitTimeSeconds) {
    StartCoroutine(HeartbeatLoop(lobbyId, waitTimeSeconds));
}

// The id is taken by value because the coroutine outlives the call that started it and needs its
// own copy. The loop has no exit of its own; it lasts as long as the component lets its coroutines
// run.
engine::Coroutine NetworkGameManager::HeartbeatLoop(std::string lobbyId, float waitTimeSeconds) {
    for (;;) {
        // Not awaited: a slow heartbeat must not delay the next one.
        SendLobbyHeartbeat(lobbyId);
        co_await engine::WaitForSecondsRealtime(waitTimeSeconds);
    }
}

engine::Task<void> NetworkGameManager::SendLobbyHeartbeat(std::string lobbyId) {
    services::LobbyService* lobby = LobbyServiceOf(app());
    if (!lobby) co_return;
    // The policy object exists for a single ping, so the failure count that spans several pings is
    // kept in the member handed to it.
    LobbyHeartbeatPolicy policy(notBeatedCounts);
    int code = 0;
    std::string reason;
    try {
        co_await lobby->SendHeartbeatPing(lobbyId);
        policy.OnSuccess();
        Utils::DebugLog("Heartbeated Lobby");
        co_return;
    } catch (const services::LobbyServiceException& e) {
        // Code and name are copied out because the exception is gone by the time the policy is
        // asked below.
        code = static_cast<int>(e.reason());
        reason = e.ReasonName();
        Utils::DebugLog(std::string("Lobby heartbeat failed: ") + e.what());
    }
    Toast::Show(reason, kNoticeSeconds);
    // The policy decides from the error code whether a failure ends the session. In two of the
    // three outcomes it does, and only one of those leaves a message for the player.
    switch (policy.OnFailure(code)) {
        case LobbyHeartbeatPolicy::Outcome::CloseWithError:
            Utils::DebugLog("Not beated since times " + std::to_string(notBeatedCounts));
            // Set before ForceShutDown, as in OnApplicationPause, so the reason is known before
            // the session stops.
            GameLife::SetError("LOBBY CLOSED", "The lobby you created has closed! Reason: " + reason);
            ForceShutDown();
            break;
        case LobbyHeartbeatPolicy::Outcome::ShutDownWithoutError:
            ForceShutDown();
            break;
        case LobbyHeartbeatPolicy::Outcome::Continue:
            break;
    }
}

// Deletes the lobby when the given id is its host's and otherwise takes out that one player. One
// departure can lead here twice, from ForceShutDown and again from OnConnectionStopped; if the
// service rejects the repeated request, that is just logged.
engine::Task<void> NetworkGameManager::RemovePlayerFromLobby(std::string playerAuthId) {
    if (!currentLobby || IsBlank(currentLobbyID)) co_return;
    services::LobbyService* lobby = LobbyServiceOf(app());
    if (!lobby) co_return;
    // Everything needed later is copied before the first wait, since currentLobby and
    // currentLobbyID may change while the request is under way.
    const std::string lobbyId = currentLobbyID;
    const std::string lobbyName = currentLobby->name;
    const bool deleting = currentLobby->hostId == playerAuthId;
    try {
        if (deleting) {
            co_await lobby->DeleteLobby(lobbyId);
            Utils::DebugLog("Deleted lobby " + lobbyName + ".");
        } else {
            co_await lobby->RemovePlayer(lobbyId, playerAuthId);
            Utils::DebugLog("Removed player id " + playerAuthId + " from the lobby.");
        }
    } catch (const services::LobbyServiceException& e) {
        Utils::DebugLog((deleting ? "Deleting lobby " + lobbyName : "Removing player id " + playerAuthId) +
                        " failed: " + e.what());
    }
}

void NetworkGameManager::OnPlayerDataRemoved(const PlayerData& data) {
    // The roster event may reach each peer, but one request is enough, so the server makes it.
    if (!IsServer()) return;
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (roster && roster->isPlayerBanned(data)) return;
    // Removing the lobby's host id deletes the whole record: only the host's own leaving may do that,
    // never a departing client whose record claims the host's sign-in id.
    const bool claimsHost = data.playerAuthID == localPlayerAuthId() ||
                            (currentLobby && data.playerAuthID == currentLobby->hostId);
    if (claimsHost) {
        app().log().Warning("Departed client " + std::to_string(data.clientId) +
                            " carried the host's sign-in id; the lobby record is left as it is");
        return;
    }
    RemovePlayerFromLobby(data.playerAuthID.ToString());
}

// ---------------------------------------------------------------- spawning (host)

engine::Coroutine NetworkGameManager::locateAndRequestSpawn(engine::Vector3 point1, engine::Vector3 point2,
                                                            bool randomRotation,
                                                            engine::Quaternion fixedRotation,
                                                            uint64_t clientID) {
    // Raised before the first wait and lowered at the very end: SpawnAllPlayers and the
    // SpawnClient coroutine watch this flag to know when the player has been placed.
    isBusy = true;
    SpawnSearch search(point1, point2, player_spawn_height_offset, PlayerTemplateCapsule());
    PhysicsSpawnQueries queries(app());
    // One attempt per frame, so a crowded area costs time and not a frozen frame. There is no
    // limit on attempts; the loop ends when a spot is valid.
    for (;;) {
        const SpawnSearch::Result result = search.Try(app().random(), queries);
        if (result == SpawnSearch::Result::Valid) break;
        if (result == SpawnSearch::Result::NotAllowed)
            Utils::DebugLog("Spawnpoint " + FormatSpawnPosition(search.spot()) +
                            " rejected! Reason not allowed spawn");
        else if (result == SpawnSearch::Result::Overlapping)
            Utils::DebugLog("Overlapping so spawnpoint " + FormatSpawnPosition(search.spot()) +
                            "rejected! Number of colliders overlapping is " +
                            std::to_string(search.overlapCount()));
        co_await engine::NextFrame();
    }
    Utils::DebugLog("[SERVER] Spawning client " + std::to_string(clientID) + " at spawnpoint " +
                    FormatSpawnPosition(search.spot()) + " found in " + std::to_string(search.tries()) +
                    " attempts");
    // A random rotation turns the player around the vertical axis only, from 0 to 360 degrees, so
    // the player stays upright.
    const engine::Quaternion rotation =
        randomRotation ? engine::Quaternion::Euler(0, app().random().Range(0.0f, 360.0f), 0) : fixedRotation;
    SpawnClient(clientID, search.spot(), rotation, true, false);
    // The flag is lowered only at the end of the frame, so the next search starts with this player
    // already in place.
    co_await engine::WaitForEndOfFrame();
    isBusy = false;
}

engine::Coroutine NetworkGameManager::SpawnAllPlayers(engine::Vector3 point1, engine::Vector3 point2,
                                                      bool randomRotation, engine::Quaternion fixedRotation) {
    // Runs on the component that started it; the match manager outlives every scene that does. The
    // waits read `self` by reference: it lives in this frame for as long as they do.
    engine::Ref<NetworkGameManager> self(*this);
    isAllPlayersSpawned = false;
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    // The list is a snapshot of the living players. One who leaves during the spawning is still
    // tried, and SpawnClient then discards the object.
    const std::vector<uint64_t> ids = roster ? roster->GetAlivePlayerIdsList() : std::vector<uint64_t>{};
    Utils::DebugLog("Spawning " + std::to_string(ids.size()) + " players..");
    // Strictly one after another: a search has to see the players placed before it, or two could
    // be given the same spot.
    for (uint64_t id : ids) {
        StartCoroutine(locateAndRequestSpawn(point1, point2, randomRotation, fixedRotation, id));
        co_await engine::WaitUntil([&self] { return !self || !self->isBusy; });
        co_await engine::WaitForEndOfFrame();
        // The manager may have been destroyed during the waits, so this comes before the next use
        // of its members.
        if (!self) co_return;
    }
    // Also reached with an empty list, so code waiting for the flag is not held up when nobody is
    // alive.
    isAllPlayersSpawned = true;
}

engine::Coroutine NetworkGameManager::SpawnClient(engine::Vector3 point1, engine::Vector3 point2,
                                                  bool randomRotation, engine::Quaternion fixedRotation,
                                                  uint64_t clientID) {
    // Places a single player, for instance one who arrives on their own, and leaves
    // isAllPlayersSpawned alone. The reference is checked after the wait for the same reason as in
    // SpawnAllPlayers.
    engine::Ref<NetworkGameManager> self(*this);
    co_await engine::WaitForEndOfFrame();
    if (!self) co_return;
    StartCoroutine(locateAndRequestSpawn(point1, point2, randomRotation, fixedRotation, clientID));
    co_await engine::WaitUntil([&self] { return !self || !self->isBusy; });
}

net::NetworkObject* NetworkGameManager::SpawnClient(uint64_t clientId, engine::Vector3 position,
                                                    engine::Quaternion rotation, bool isClientOwner,
                                                    bool dontDestroyWithOwner) {
    // The overload that creates the object, used once a spot is known. It returns null if the
    // template has no NetworkObject or the spawn is refused, and in both cases the new object is
    // destroyed.
    engine::GameObject& object = app().Instantiate(playerNetworkObjectPrefab, position, rotation);
    net::NetworkObject* networkObject = object.GetComponent<net::NetworkObject>();
    if (!networkObject) {
        app().log().Error("Player template " + playerNetworkObjectPrefab + " has no NetworkObject");
        app().Destroy(object);
        return nullptr;
    }
    // Without an owner the object is spawned as a plain network object; clientId and
    // dontDestroyWithOwner have no effect on this path.
    if (!isClientOwner)
        return SpawnedOrDiscarded(app(), object, networkObject->Spawn(true)) ? networkObject : nullptr;
    // Has to be set before the spawn. Passing false does not clear the property but leaves the
    // template's own value.
    if (dontDestroyWithOwner) networkObject->DontDestroyWithOwner = true;
    if (networkObject->SpawnAsPlayerObject(clientId, true) != net::SpawnResult::Ok) {
        // The owner left while its spot was searched for.
        app().Destroy(object);
        return nullptr;
    }
    // The position goes to the player object only after a successful spawn; a refused one has
    // returned above.
    if (PlayerManager* player = object.GetComponent<PlayerManager>()) player->RecieveSpawnPosRpc(position);
    return networkObject;
}

// Reads the player's collision size from a throwaway copy of the template, once, and reuses it for
// later searches.
const SpawnCapsule& NetworkGameManager::PlayerTemplateCapsule() {
    if (characterControllerRead) return characterController;
    // Set before the checks, so a failed read is logged once and not for each spawn. Later calls
    // then get characterController as it stands.
    characterControllerRead = true;
    if (!app().HasTemplate(playerNetworkObjectPrefab)) {
        app().log().Error("Player template " + playerNetworkObjectPrefab + " is not registered");
        return characterController;
    }
    engine::GameObject& holder = app().CreateGameObject("Player Template Probe");
    // Made inactive before the copy is placed under it, so the copy never becomes an active player
    // in the scene.
    holder.SetActive(false);
    engine::GameObject& probe =
        app().Instantiate(playerNetworkObjectPrefab, {}, engine::Quaternion::identity(), &holder.transform());
    if (const auto* capsule = probe.GetComponent<engine::CharacterController>())
        characterController = SpawnCapsule{capsule->center(), capsule->height(), capsule->radius()};
    else
        app().log().Error("Player template " + playerNetworkObjectPrefab + " has no CharacterController");
    // The copy is a child of the holder and goes with it.
    app().Destroy(holder);
    return characterController;
}

void NetworkGameManager::SpawnGameHandler() {
    // Both ends are tested because the index is signed: -1 would turn into a huge number in the
    // cast below.
    if (choosenGameModeIndex < 0 || choosenGameModeIndex >= static_cast<int>(gamesData.size())) return;
    const std::string& handler =
        gamesData[static_cast<size_t>(choosenGameModeIndex)]->gameHandlerScriptObject;
    // A game mode may name no handler, and then nothing is created.
    if (handler.empty()) return;
    engine::GameObject& object = app().Instantiate(handler);
    // A handler without a NetworkObject stays as a local object; one with it is spawned, or
    // destroyed if the spawn is refused.
    if (net::NetworkObject* networkObject = object.GetComponent<net::NetworkObject>())
        SpawnedOrDiscarded(app(), object, networkObject->Spawn(true));
}
