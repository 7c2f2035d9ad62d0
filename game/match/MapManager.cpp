/*
 * Drives a loaded map from its intro to the start of the round, and shows the end banners. On the
 * host, Start launches two coroutines side by side: one spawns players once all clients have
 * loaded, the other waits for the intro, the loads and the spawns, then ends the setup on the
 * peers by remote call and starts the countdown. OnTimerOver leads to OverSequence, which begins
 * the round or takes it back. Banners share one panel, with isShowingEndWindow deciding whether a
 * new one shows or queues.
 */
#include "game/match/MapManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/DiscordController.h"
#include "game/app/PlayerStatus.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/app/ui/View.h"
#include "game/match/GameDetailsShower.h"
#include "game/match/LobbyPlayersHandler.h"
#include "game/match/MapIntroHandler.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PauseManager.h"
#include "game/match/PlayerCounter.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/SpawnRange.h"
#include "game/match/TimerHandler.h"
#include "game/matchmaking/ChatManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/SpectateHandOff.h"
#include "game/settings/TouchControls.h"

namespace {

constexpr float kSpawnStartDelay = 0.1f;  // real seconds between the last load and the first spawn
constexpr float kLonePlayerWait = 4;      // real seconds before a round that cannot begin counts down
constexpr float kRoundDecisionDelay = 1;  // real seconds between the countdown's end and the round
constexpr float kBannerAlpha = 0.8f;      // the banner colour's own alpha is not used
constexpr int kEliminatedSeconds = 4;
constexpr int kQualifiedSeconds = 4;
constexpr int kRoundOverSeconds = 15;
// Names the pending hide, so that ShowEndWindow can cancel an earlier one before it schedules its
// own.
constexpr const char* kHideBanner = "HideEndWindow";

}  // namespace

engine::Ref<MapManager>& MapManager::Instance() {
    return engine::App::Current().Instance<MapManager>();
}

void MapManager::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void MapManager::OnDestroy() {
    // The id is set only between the host's subscription and the end of the countdown, so on
    // clients there is nothing to remove.
    if (overSubscription_)
        if (TimerHandler* timer = TimerHandler::Instance().Get())
            timer->onTimerOver.Remove(*overSubscription_);
    overSubscription_.reset();
    engine::Ref<MapManager>& instance = app().Instance<MapManager>();
    if (instance.Get() == this) instance = {};
}

void MapManager::Start() {
    networkGameManager = NetworkGameManager::Instance();
    mapIntroHandler = MapIntroHandler::Instance();
    // Cleared per map so that ShowQualifiedScreen, which shows once while the flag is set, can
    // show again this round.
    if (NetworkGameManager* match = networkGameManager.Get()) match->isQualifiedScreenShown = false;
    PlayerStatus::UpdatePlayerStatus(PlayerStatus::Status::PLAYING);
    if (ChatManager* chat = ChatManager::Instance().Get()) chat->EnableChat();
    if (PlayerCounter* counter = PlayerCounter::Instance().Get()) counter->CounterUIEnable(true);
    if (PauseManager* pause = PauseManager::Instance().Get()) pause->AllowPausing = true;
    if (LobbyPlayersHandler* list = LobbyPlayersHandler::Instance().Get()) list->InitializeList(false);
    if (!IsServer()) {
        ReportPresence();
        return;
    }
    // The two sequences run concurrently and meet at isAllPlayersSpawned: setup waits for it while
    // the spawn sequence does the spawning.
    StartCoroutine(HostSetupSequence());
    StartCoroutine(HostSpawnSequence());
}

void MapManager::ReportPresence() {
    DiscordController* presence = DiscordController::Instance().Get();
    NetworkGameManager* match = networkGameManager.Get();
    if (!presence || !match) return;
    std::string gameName;
    const int chosen = match->choosenGameModeIndex;
    // The index is checked against the list because a mode may not be chosen yet; the game name
    // then stays empty.
    if (chosen >= 0 && chosen < static_cast<int>(match->gamesData.size()))
        gameName = match->gamesData[static_cast<size_t>(chosen)]->gameName;
    presence->ChangeActivity(DiscordController::PLAYER_STATES::Playing, gameName,
                             match->currentLobby ? match->currentLobby->name : "");
}

// A missing match manager or an index out of range counts as not solo playable, so a lone player's
// round is then not begun.
bool MapManager::IsChosenGameSoloPlayable() const {
    const NetworkGameManager* match = networkGameManager.Get();
    if (!match) return false;
    const int chosen = match->choosenGameModeIndex;
    if (chosen < 0 || chosen >= static_cast<int>(match->gamesData.size())) return false;
    return match->gamesData[static_cast<size_t>(chosen)]->isSoloPlayable;
}

// ---------------------------------------------------------------- host

engine::Coroutine MapManager::HostSpawnSequence() {
    const engine::Quaternion facing =
        engine::Quaternion::Euler(fixedRotation.x, fixedRotation.y, fixedRotation.z);
    // The waits capture this reference by value and also end when the manager is gone; the code
    // after each wait therefore checks it again.
    engine::Ref<NetworkGameManager> match = networkGameManager;
    co_await engine::WaitUntil([match] { return !match || match->allClientsLoadedScene; });
    co_await engine::WaitForSecondsRealtime(kSpawnStartDelay);
    if (NetworkGameManager* m = match.Get()) {
        if (!dontSpawnPlayers) {
            const SpawnRange* range = spawnRange.Get();
            co_await StartCoroutine(m->SpawnAllPlayers(range ? range->lower() : engine::Vector3(),
                                                       range ? range->upper() : engine::Vector3(),
                                                       randomRotationOnSpawn, facing));
        }
        // Spawning spans several frames, in which the manager may disappear, so the reference is
        // read anew. The round handler comes after the players, and is spawned even when
        // dontSpawnPlayers is set.
        if (NetworkGameManager* after = match.Get()) after->SpawnGameHandler();
    }
    ReportPresence();
}

engine::Coroutine MapManager::HostSetupSequence() {
    engine::Ref<MapIntroHandler> intro = mapIntroHandler;
    engine::Ref<NetworkGameManager> match = networkGameManager;
    // Only the host's own intro is waited for. A peer whose intro is still running has it cut
    // short by OnMapIntroEndRpc.
    co_await engine::WaitUntil([intro] { return !intro || !intro->InIntro; });
    // The waiting message goes out only if there is something to wait for; when the loads are
    // complete the screen is not shown for this step.
    if (match && !match->allClientsLoadedScene) {
        WaitForPlayersRpc(0);
        co_await engine::WaitUntil([match] { return !match || match->allClientsLoadedScene; });
    }
    if (match && !match->isAllPlayersSpawned) {
        WaitForPlayersRpc(1);
        co_await engine::WaitUntil([match] { return !match || match->isAllPlayersSpawned; });
    }
    OnMapIntroEndRpc();
    TimerHandler* timer = TimerHandler::Instance().Get();
    if (!timer) co_return;
    // Subscribed only now, so that a timer ending earlier in the scene is not taken for this
    // countdown. The id is kept for removal in OnTimerOver or OnDestroy.
    overSubscription_ = timer->onTimerOver.Add(this, [this] { OnTimerOver(); });
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    const int alive = roster ? roster->GetAlivePlayerCount() : 0;
    // Holds for exactly one alive player in a mode that needs more, unless the match is set not to
    // start and end rounds on one player. Zero alive players take the normal countdown and are
    // dealt with in OverSequence.
    const bool lonePlayerCannotPlay =
        alive == 1 && match && !match->dontStartAndEndRoundOn1Player && !IsChosenGameSoloPlayable();
    if (lonePlayerCannotPlay) {
        co_await engine::WaitForSecondsRealtime(kLonePlayerWait);
        if (TimerHandler* t = TimerHandler::Instance().Get())
            t->StartTimer(gameStartDuration, false, false, false);
        // Shown on the host while the countdown still runs; its end then takes the round back in
        // OverSequence.
        ShowRoundOverScreen(false, false);
        co_return;
    }
    // With the default duration of 11 the round begins about 12 seconds from here, as OverSequence
    // waits one more second.
    timer->StartTimer(gameStartDuration, false, false, playTickSoundOnLast3Seconds);
}

void MapManager::OnTimerOver() {
    if (overSubscription_)
        if (TimerHandler* timer = TimerHandler::Instance().Get())
            timer->onTimerOver.Remove(*overSubscription_);
    // With the subscription gone, a later run of the same timer cannot decide this map's round a
    // second time.
    overSubscription_.reset();
    // Nothing else of this map's start may still run: the host's sequences and queued banners stop.
    StopAllCoroutines();
    // Must follow StopAllCoroutines, which would otherwise stop this sequence too.
    StartCoroutine(OverSequence());
}

engine::Coroutine MapManager::OverSequence() {
    co_await engine::WaitForSecondsRealtime(kRoundDecisionDelay);
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    // Counted afresh, because players may have left during the countdown. Three alive begin the
    // round, as does one in a solo mode; one in any other mode, or none, takes it back.
    const int alive = roster ? roster->GetAlivePlayerCount() : 0;
    if (alive > 1 || (alive == 1 && IsChosenGameSoloPlayable())) {
        onMatchCanStart.Raise();
        co_return;
    }
    NetworkGameManager* match = networkGameManager.Get();
    if (!match || match->dontStartAndEndRoundOn1Player) co_return;
    // The round was never played, so its number is given back before OnGameEnd runs: 3 becomes 2.
    match->currentRoundNumber.SetValue(match->currentRoundNumber.Value() - 1);
    match->OnGameEnd();
}

// ---------------------------------------------------------------- remote calls

void MapManager::WaitForPlayersRpc(int32_t index) {
    NET_RPC_SEND(WaitForPlayersRpc, index);
    if (GameDetailsShower* details = GameDetailsShower::Instance().Get())
        if (View* panel = details->gameDetailsUI.Get()) panel->Hide();
    LoadingScreen* loading = LoadingScreen::Instance().Get();
    if (!loading) return;
    if (index == 0 || index == 1) {
        loading->ShowLoadingScreen(index == 0 ? "Waiting for players" : "Waiting for host");
        loading->CancelButtonStatus(false);
    }
}

// Releases the peer into the round. The setup event is raised before isGameStarted is set, so its
// handlers run ahead of that change, and the intro cameras are off before the player is enabled.
void MapManager::OnMapIntroEndRpc() {
    NET_RPC_SEND(OnMapIntroEndRpc);
    onMapSetupFinished.Raise();
    NetworkGameManager* match = NetworkGameManager::Instance().Get();
    // MapIntroHandler::Awake reads this flag and skips the automatic intro while it is set.
    if (match) match->isGameStarted = true;
    if (MapIntroHandler* intro = MapIntroHandler::Instance().Get()) intro->EndIntro();
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) loading->HideLoadingScreen();
    if (match && match->isLocalPlayerEliminated) {
        Utils::DebugLog("Didnt qualified last round so spectating now ");
        // A player eliminated in an earlier round watches someone else, and returning here keeps
        // the local character from being enabled.
        SpectateHandOff::Of(app()).spectateRandomPlayer();
        return;
    }
    if (PlayerManager* local = PlayerManager::Local().Get()) local->EnableLocalPlayer();
}

// ---------------------------------------------------------------- banners

void MapManager::ShowEliminatedScreen() {
    NetworkGameManager* match = NetworkGameManager::Instance().Get();
    if (match) {
        if (match->isEliminatedScreenShown) return;
        match->isEliminatedScreenShown = true;
    }
    HideEndWindow();
    ShowEndWindow("ELIMINATED", engine::Color(1, 0, 0), true, kEliminatedSeconds, false);
}

// Works like ShowEliminatedScreen, but with a flag of its own that Start clears for each map.
void MapManager::ShowQualifiedScreen() {
    NetworkGameManager* match = NetworkGameManager::Instance().Get();
    if (match) {
        if (match->isQualifiedScreenShown) return;
        match->isQualifiedScreenShown = true;
    }
    HideEndWindow();
    ShowEndWindow("QUALIFIED", engine::Color(0, 1, 0), true, kQualifiedSeconds, false);
}

void MapManager::ShowRoundOverScreen(bool isSchedule, bool showSubtitle) {
    std::string text = "ROUND OVER";
    if (showSubtitle) {
        PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
        const int alive = roster ? roster->GetAlivePlayerCount() : 0;
        // With 5 alive this adds a second line in size 45 reading "5 Players Qualified!". The
        // explicit std::string is needed because two character pointers cannot be added.
        text += std::string("\n<size=") + END_WINDOW_SUBTITLE_SIZE_TAG + ">" + std::to_string(alive) +
                " Players Qualified!</size>";
    }
    ShowEndWindow(text, engine::Color(0, 0, 0), false, kRoundOverSeconds, isSchedule);
}

void MapManager::ShowEndWindow(const std::string& text, engine::Color windowColor, bool forceShow,
                               int duration, bool /*schedule*/) {
    // An unforced banner waits its turn, whereas a forced one takes over the panel at once.
    if (!forceShow && isShowingEndWindow) {
        StartCoroutine(QueuedBanner(text, windowColor, duration));
        return;
    }
    isShowingEndWindow = true;
    if (engine::Image* image = endWindow.Get())
        image->color = engine::Color(windowColor.r, windowColor.g, windowColor.b, kBannerAlpha);
    if (engine::Text* label = endWindowText.Get()) label->text = text;
    if (View* panel = endWindowPanel.Get()) panel->Show();
    // Without this, the hide scheduled for a replaced banner would close the new one early: a
    // 4-second banner shown 14 seconds into a 15-second one would vanish after 1 second.
    CancelInvoke(kHideBanner);
    Invoke(
        kHideBanner, [this] { HideEndWindow(); }, static_cast<float>(duration));
    if (TouchControls* touch = TouchControls::Instance().Get())
        if (engine::GameObject* crosshair = touch->crosshair.Get(); crosshair && crosshair->activeSelf())
            crosshair->SetActive(false);
}

// Takes the text by value, since the caller's string may be gone by the time the wait ends.
engine::Coroutine MapManager::QueuedBanner(std::string text, engine::Color windowColor, int duration) {
    co_await engine::WaitUntil([this] { return !isShowingEndWindow; });
    // Shown unforced: a banner that another queued one beat to the screen waits again.
    ShowEndWindow(text, windowColor, false, duration, false);
}

void MapManager::HideEndWindow() {
    if (View* panel = endWindowPanel.Get()) panel->ForceHide();
    // Clearing the flag is what lets a waiting QueuedBanner go on.
    isShowingEndWindow = false;
}
