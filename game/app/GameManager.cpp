/*
 * Ties the menu scene to the app-wide managers: it picks which store buttons show, keeps the
 * banner ad on the main menu view only, and carries the player back to the sign-in scene. Awake
 * registers the instance and sets the buttons; Start subscribes to the ad and view events, which
 * then drive the banner. Managers are looked up at each use and may be absent, in which case that
 * step is skipped.
 */
#include "game/app/GameManager.h"

#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/ServicesHandler.h"
#include "game/app/DiscordController.h"
#include "game/app/GameConfiguration.h"
#include "game/app/PlayerStatus.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ads/BannerAds.h"
#include "game/app/ui/Toast.h"
#include "game/app/ui/ViewManager.h"
#include "game/match/NetworkGameManager.h"
#include "net/NetworkManager.h"
#include "services/Services.h"

engine::Ref<GameManager>& GameManager::Instance() {
    return engine::App::Current().Instance<GameManager>();
}

void GameManager::Awake() {
    // A later copy stops here, before it touches its buttons.
    if (!RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) return;
    GameConfiguration* config = GameConfiguration::Instance().Get();
    bool playStore = config && config->isPlayStoreBuild();
    AuthenticationManager* auth = AuthenticationManager::Instance().Get();
    // Without an authentication manager the player does not count as a guest, so the leaderboard
    // button then depends on the store flag alone.
    bool guest = auth && auth->isUserAnonymous;
    if (auto* button = rateButton.Get()) button->SetActive(playStore);
    // The leaderboard needs a game-services account; a guest has none.
    if (auto* button = leaderboardButton.Get()) button->SetActive(playStore && !guest);
}

void GameManager::Start() {
    PlayerStatus::UpdatePlayerStatus(PlayerStatus::Status::NOT_PLAYING);
    if (auto* banner = BannerAds::Instance().Get()) {
        // The ad may have loaded before this scene started, in which case the event has passed and
        // the banner is set up at once; otherwise setup waits for the event.
        if (banner->isBannerAdLoaded)
            SetupBanner();
        else
            banner->onBannerAdLoaded.Add(this, [this] { SetupBanner(); });
    }
    if (auto* views = ViewManager::Instance().Get())
        views->OnCurrentViewChanged.Add(this, [this](bool isMenu) { CurrentViewChanged(isMenu); });
    if (auto* presence = DiscordController::Instance().Get())
        presence->ChangeActivity(DiscordController::PLAYER_STATES::In_Menu);
}

void GameManager::OnDestroy() {
    HideBannerAd();
}

// The ad can finish loading while another view is open, so the current view is checked first. If
// it is not the menu, nothing is lost: CurrentViewChanged shows the banner when the menu view
// returns.
void GameManager::SetupBanner() {
    auto* views = ViewManager::Instance().Get();
    if (views && views->isCurrentViewMenu()) ShowBannerAd();
}

void GameManager::CurrentViewChanged(bool isCurrentViewMainMenu) {
    if (isCurrentViewMainMenu)
        ShowBannerAd();
    else
        HideBannerAd();
}

void GameManager::ShowBannerAd() {
    if (auto* banner = BannerAds::Instance().Get()) banner->ShowBannerAd();
}

void GameManager::HideBannerAd() {
    if (auto* banner = BannerAds::Instance().Get()) banner->HideBannerAd();
}

// Signs out first, because the routine started next destroys the online services object. The scene
// change is not immediate: this returns while the routine is still waiting.
void GameManager::SignOut() {
    if (auto* auth = AuthenticationManager::Instance().Get()) auth->SignOut();
    LoadSignInScene();
}

void GameManager::LoadSignInScene() {
    StartCoroutine(LoadSignInRoutine());
}

// The coroutine runs on this object, so the object has to survive both pauses, about 0.2 seconds
// in all, for the scene load to be reached. The managers are destroyed before the load, so the
// sign-in scene does not start with the old ones.
engine::Coroutine GameManager::LoadSignInRoutine() {
    co_await engine::WaitForSeconds(0.1f);
    DestroyManagers();
    co_await engine::WaitForSeconds(0.1f);
    app().sceneManager().LoadScene(Utils::SIGNIN_SCENE);
}

// Each object is looked up and checked separately, so this also works when no match or network
// session exists.
void GameManager::DestroyManagers() {
    // These outlive a sign-in or a session; "SignIn" starts them afresh.
    if (auto* services = ServicesHandler::Instance().Get()) app().Destroy(services->gameObject());
    if (auto* match = NetworkGameManager::Instance().Get()) app().Destroy(match->gameObject());
    if (auto* network = net::NetworkManager::Singleton()) app().Destroy(network->gameObject());
}

void GameManager::OpenURL(const std::string& url) {
    // A refused address only leaves a warning in the log; the player sees no message.
    if (!app().application().OpenURL(url)) app().log().Warning("Not a web address: " + url);
}

void GameManager::ShowLeaderboardUI() {
    // The platform game services own the leaderboard screen; without services installed there is
    // none to open.
    if (services::Services* services = services::Services::Find(app()))
        services->Games().ShowLeaderboardUI();
    else
        Utils::DebugLog("Leaderboard screen requested without online services");
}

void GameManager::CopyToClipboard(const std::string& str) {
    app().clipboard().systemCopyBuffer = str;
    Toast::Show(COPIED_TEXT, kCopiedToastSeconds);
}
