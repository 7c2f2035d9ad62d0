/*
 * Start picks one of two coroutines by network role. The host's spawns the winner's figure, gives
 * it its looks, triggers its animation and at last changes the scene; a client's only waits for an
 * object tagged as another player. Both then call StartScene, which plays the local effects, so
 * each peer begins when it sees a figure and not on a shared signal.
 */
#include "game/match/WinningHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/math/Quaternion.h"
#include "engine/render/ParticleSystem.h"
#include "game/accounts/LobbyHandler.h"
#include "game/app/DiscordController.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/match/DataManager.h"
#include "game/match/MapIntroHandler.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PauseManager.h"
#include "game/match/PlayerCounter.h"
#include "game/match/PlayerDataHandler.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkObject.h"

engine::Ref<WinningHandler>& WinningHandler::Instance() {
    return engine::App::Current().Instance<WinningHandler>();
}

void WinningHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

// Clears the shared slot only if it holds this object: under FirstWins a second copy is not the
// registered one, and its end must not unregister the first.
void WinningHandler::OnDestroy() {
    engine::Ref<WinningHandler>& instance = app().Instance<WinningHandler>();
    if (instance.Get() == this) instance = {};
}

void WinningHandler::Start() {
    networkGameManager = NetworkGameManager::Instance();
    const NetworkGameManager* match = networkGameManager.Get();
    if (DiscordController* presence = DiscordController::Instance().Get())
        presence->ChangeActivity(DiscordController::PLAYER_STATES::In_Winning_Area, "",
                                 match && match->currentLobby ? match->currentLobby->name : "");
    if (PauseManager* pause = PauseManager::Instance().Get()) pause->AllowPausing = true;
    if (PlayerCounter* counter = PlayerCounter::Instance().Get()) counter->CounterUIEnable(false);
    // The loading screen goes up here and stays until StartScene hides it, so it covers the whole
    // wait for a figure.
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) {
        loading->ShowLoadingScreen("Waiting for players");
        loading->CancelButtonStatus(false);
    }
    StartCoroutine(IsServer() ? HostSequence() : ClientSequence());
}

engine::Coroutine WinningHandler::ClientSequence() {
    co_await engine::WaitUntil([this] { return app().FindWithTag(Utils::OTHER_PLAYER_TAG) != nullptr; });
    StartScene();
}

engine::Coroutine WinningHandler::HostSequence() {
    engine::Ref<NetworkGameManager> match = networkGameManager;
    // The lambda holds its own Ref and also ends the wait when the manager is gone; without that
    // test a lost manager would leave the host waiting for good.
    co_await engine::WaitUntil([match] { return !match || match->allClientsLoadedScene; });
    if (!match) co_return;
    const engine::Vector3 podium = winSpawnPoint ? winSpawnPoint->transform().position() : engine::Vector3();
    net::NetworkObject* avatar =
        match->SpawnClient(0, podium, engine::Quaternion::Euler(0, 180, 0), false, false);
    co_await engine::WaitUntil([this] { return app().FindWithTag(Utils::PLAYER_TAG) != nullptr; });
    StartScene();
    engine::Ref<engine::GameObject> figure =
        avatar ? engine::Ref<engine::GameObject>(avatar->gameObject()) : engine::Ref<engine::GameObject>();
    co_await engine::WaitForEndOfFrame();
    if (engine::GameObject* f = figure.Get(); f && match)
        if (DataManager* data = f->GetComponent<DataManager>())
            data->CopyPlayerDataRpc(match->winnerClientData);
    // The two waits on either side of the animation add up to introDuration: by default 2 seconds,
    // then 20 - 2 = 18.
    co_await engine::WaitForSeconds(winAnimationPlayAfter);
    if (engine::GameObject* f = figure.Get())
        if (PlayerManager* player = f->GetComponent<PlayerManager>())
            if (engine::Animator* animator = player->myAnimator.Get()) {
                // Drops a trigger that is still pending, so the set that follows is the only
                // request.
                animator->ResetTrigger(VICTORY_KEY);
                animator->SetTrigger(VICTORY_KEY);
            }
    co_await engine::WaitForSeconds(introDuration - winAnimationPlayAfter);
    if (NetworkGameManager* m = match.Get()) m->ChangeLobbyStartStatus(false);
    // Real time, so a changed time scale does not stretch this last wait.
    co_await engine::WaitForSecondsRealtime(waitDurationAfterIntro);
    if (NetworkGameManager* m = match.Get()) m->LoadScene(LobbyHandler::CurrentSelectedLobbyMapScene());
}

void WinningHandler::StartScene() {
    if (engine::ParticleSystem* confetti = confettiParticle.Get()) confetti->Play();
    if (MapIntroHandler* intro = MapIntroHandler::Instance().Get()) intro->StartIntro();
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) loading->HideLoadingScreen();
    AudioManager* audio = AudioManager::Instance().Get();
    const PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    // Without a roster the count is 0 and no cheering plays, as for a lone player. With the
    // default threshold of 10, 2 to 9 players get the low cheer and 10 or more the large one.
    const int count = roster ? roster->GetAllPlayerCount() : 0;
    if (audio && count > 1)
        audio->Play(count < minCrowdNumberForHighCheering ? "low_crowd_cheering" : "large_crowd_cheering");
}
