/*
 * Runs the intermission as one coroutine that Start launches. Each peer sets its own status and
 * chat state and fills its picture strip; then every peer but the server leaves the coroutine. The
 * server goes on to choose, wait, send ShowGameDetailsRpc to the connected clients, wait again and
 * load the scene. The chosen indices and detailsSent_ are shared with the late-loader callback, so
 * the choice has to be made before that callback is subscribed.
 */
#include "game/match/GameSelection.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "game/app/DiscordController.h"
#include "game/app/PlayerStatus.h"
#include "game/app/Utils.h"
#include "game/app/ui/AutoScroll.h"
#include "game/app/ui/View.h"
#include "game/match/GameChooser.h"
#include "game/match/GameDetailsShower.h"
#include "game/match/MapsAndGamesHandler.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerCounter.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/RewardsManager.h"
#include "game/matchmaking/ChatManager.h"
#include "net/NetworkManager.h"

namespace {
constexpr int kShortMapBelowAlive = 5;  // fewer players alive than this play a map's short version
}

int GameSelection::GetWeightedRandomIndex(const std::vector<int>& candidates,
                                          const std::vector<float>& weights, engine::Random& random) {
    return GameChooser::GetWeightedRandomIndex(candidates, weights, random);
}

// The callback captures this object, so it has to leave the match manager's event before the
// object goes. The id is set only on a server that got as far as choosing; elsewhere there is
// nothing to remove.
void GameSelection::OnDestroy() {
    if (lateLoaderSubscription_)
        if (NetworkGameManager* match = networkGameManager.Get())
            match->onSceneLoadedForClient.Remove(*lateLoaderSubscription_);
    lateLoaderSubscription_.reset();
}

void GameSelection::Start() {
    StartCoroutine(Sequence());
}

// The list is taken at the moment of the call, so a client that connects afterwards is not in it
// and depends on OnSceneLoadedForClient. With no network manager the list is empty.
net::RpcParams GameSelection::Everyone() const {
    const net::NetworkManager* network = GetNetworkManager();
    return net::RpcParams::To(network ? network->ConnectedClientsIds() : std::vector<uint64_t>{});
}

engine::Coroutine GameSelection::Sequence() {
    networkGameManager = NetworkGameManager::Instance();
    mapsAndGamesHandler = MapsAndGamesHandler::Instance();
    NetworkGameManager* match = networkGameManager.Get();
    if (DiscordController* presence = DiscordController::Instance().Get())
        presence->ChangeActivity(DiscordController::PLAYER_STATES::In_Game_Selection, "",
                                 match && match->currentLobby ? match->currentLobby->name : "");
    if (RewardsManager* rewards = RewardsManager::Instance().Get()) rewards->ForceCloseSessionSummary();
    PlayerStatus::UpdatePlayerStatus(PlayerStatus::Status::PLAYING);
    if (ChatManager* chat = ChatManager::Instance().Get()) chat->DisableChat();
    if (PlayerCounter* counter = PlayerCounter::Instance().Get()) counter->CounterUIEnable(false);

    int pictures = 0;
    if (match) {
        const MapsAndGamesHandler* enabling = mapsAndGamesHandler.Get();
        for (size_t i = 0; i < match->mapsData.size(); ++i) {
            const Map& map = *match->mapsData[i];
            // GetMapHidStatus goes by position in mapsData, so the loop has to pass the unfiltered
            // index and not the count of pictures so far.
            if (map.isDisabled || (enabling && enabling->GetMapHidStatus(static_cast<int>(i)))) continue;
            if (!imageObjectPrefab.empty() && app().HasTemplate(imageObjectPrefab)) {
                engine::GameObject& picture =
                    app().Instantiate(imageObjectPrefab, {}, engine::Quaternion::identity(),
                                      Content ? &Content->transform() : nullptr);
                if (auto* image = picture.GetComponent<engine::Image>()) image->sprite = map.MapSprite;
            }
            // Counts each map that passes the filter, even when no picture template is set, so the
            // server's first wait depends on the maps and not on the objects created.
            ++pictures;
        }
    }
    if (View* find = FindMapUI.Get()) find->Show();
    if (AutoScroll* scroll = autoScroll.Get()) scroll->StartScroll();
    // Clients stop here and learn the choice through the RPC. The checks for empty tables also
    // protect NextSceneName, which indexes mapsData without testing anything itself.
    if (!IsServer() || !match || match->gamesData.empty() || match->mapsData.empty()) co_return;

    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get()) roster->UnQualifyAlivePlayers();
    // Raised before the choice because the chooser is given the round number: after round 2 the
    // value becomes 3 and the pick is made for round 3.
    match->currentRoundNumber.SetValue(match->currentRoundNumber.Value() + 1);
    ChooseRandomGameAndMap();
    // A client that finishes loading after the choice was shown gets its own call, however many
    // pictures the strip has.
    lateLoaderSubscription_ =
        match->onSceneLoadedForClient.Add(this, [this](uint64_t id) { OnSceneLoadedForClient(id); });
    engine::Ref<NetworkGameManager> kept = networkGameManager;
    // With no picture or a single one there is nothing to scroll through, so the details go out at
    // once. With the default of 6 seconds the two waits take 12 seconds in all, or 6 when this one
    // is skipped.
    if (pictures > 1) co_await engine::WaitForSecondsRealtime(waitSomeTime);
    ShowGameDetailsRpc(choosenMapIndex, choosenGameModeIndex, Everyone());
    detailsSent_ = true;
    co_await engine::WaitForSecondsRealtime(waitSomeTime);
    // The manager is looked up again because it may have gone during the waits.
    if (NetworkGameManager* m = kept.Get()) m->LoadScene(NextSceneName());
}

// Needs a live match manager and a valid map index. With 4 players alive, a map that has a short
// version gives its short scene; with 5 it gives the full one. A missing roster counts as 0 alive.
std::string GameSelection::NextSceneName() const {
    const NetworkGameManager* match = networkGameManager.Get();
    const Map& map = *match->mapsData[static_cast<size_t>(choosenMapIndex)];
    const PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    const int alive = roster ? roster->GetAlivePlayerCount() : 0;
    return alive < kShortMapBelowAlive && map.isShortMapVersionAvailable ? map.shortMapSceneName : map.name;
}

void GameSelection::OnSceneLoadedForClient(uint64_t clientId) {
    // Before the broadcast there is no need for a separate call, since the broadcast itself will
    // carry the choice.
    if (!detailsSent_ || clientId == 0) return;
    ShowGameDetailsRpc(choosenMapIndex, choosenGameModeIndex, net::RpcParams::To(clientId));
}

void GameSelection::ChooseRandomGameAndMap() {
    NetworkGameManager* match = networkGameManager.Get();
    if (!match || match->gamesData.empty() || match->mapsData.empty()) return;
    const GameChooser::Choice choice = GameChooser::Choose(
        {match->gamesData, match->mapsData},
        {match->lastGameModeIndex, match->usedGameModeIndexes, match->usedMapIndexes},
        match->currentRoundNumber.Value(), gameAndMapNotAppearedCounterThreshold, app().random());
    // Only the game mode is stored in the match manager at this point; its map index is written in
    // ShowGameDetailsRpc.
    match->choosenGameModeIndex = choice.gameModeIndex;
    choosenGameModeIndex = choice.gameModeIndex;
    choosenMapIndex = choice.mapIndex;
    Utils::DebugLog("Chosen game mode: " + match->gamesData[size_t(choice.gameModeIndex)]->gameName +
                    ", Chosen map: " + match->mapsData[size_t(choice.mapIndex)]->name);
}

void GameSelection::ShowGameDetailsRpc(int32_t mapIndex, int32_t gameModeIndex, net::RpcParams params) {
    NET_RPC_SEND(ShowGameDetailsRpc, mapIndex, gameModeIndex, params);
    NetworkGameManager* match = NetworkGameManager::Instance().Get();
    // Both indices are checked against this peer's own tables before anything changes, so a
    // rejected call leaves the previous choice in place. With 8 maps, index 8 is already out.
    if (!match || mapIndex < 0 || mapIndex >= static_cast<int>(match->mapsData.size()) || gameModeIndex < 0 ||
        gameModeIndex >= static_cast<int>(match->gamesData.size()))
        return;
    View* details = MapDetailUI.Get();
    // A late loader can be in the broadcast list and also get its own call. The open panel shows
    // that the first one was handled, so the second changes nothing.
    if (details && details->isOpen()) return;  // reached twice
    if (details)
        if (auto* image = details->gameObject().GetComponent<engine::Image>()) {
            const float* c = match->mapsData[static_cast<size_t>(mapIndex)]->mapAmbienceColor;
            image->color = engine::Color(c[0], c[1], c[2], c[3]);
        }
    match->choosenGameModeIndex = gameModeIndex;
    match->choosenMapIndex = mapIndex;
    if (GameDetailsShower* shower = GameDetailsShower::Instance().Get())
        shower->ShowGameDetails(mapIndex, gameModeIndex);
    if (details) details->Show();
    if (View* find = FindMapUI.Get()) find->Hide();
}
