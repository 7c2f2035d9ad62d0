/*
 * Turns the rounds a player survived into Quazels and shows the result once the game is back in a
 * menu or lobby scene. CalculateAndGiveRewards stores the amounts, saves them and raises
 * isScreenScheduled; the scene-load handler sees that flag and delays ShowSessionSummary, which
 * clears it. The stored counts stay readable until the next reward or reset. Pausing is locked
 * while the summary is up and unlocked by CloseSesstionSummary.
 */
#include "game/match/RewardsManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/platform/Cursor.h"
#include "engine/ui/Text.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/LobbyHandler.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/View.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PauseManager.h"
#include "services/GameServices.h"
#include "services/Services.h"

namespace {
constexpr float kSummaryDelay = 1;  // seconds after a suitable scene has loaded
}

engine::Ref<RewardsManager>& RewardsManager::Instance() {
    return engine::App::Current().Instance<RewardsManager>();
}

void RewardsManager::Awake() {
    // A rejected copy returns before it subscribes, so listening_ stays false and its OnDestroy
    // leaves the scene event alone.
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    // Only a root object is marked persistent here; a parented one lives as long as its parent.
    if (!transform().parent()) app().DontDestroyOnLoad(gameObject());
    listening_ = true;
    app().sceneManager().sceneLoaded.Add(this, [this](const std::string& name) { OnSceneLoaded(name); });
}

void RewardsManager::OnDestroy() {
    if (listening_) app().sceneManager().sceneLoaded.RemoveAll(this);
    engine::Ref<RewardsManager>& instance = app().Instance<RewardsManager>();
    // The slot is emptied only by its owner, so the destruction of a duplicate can't unregister
    // the live instance.
    if (instance.Get() == this) instance = {};
}

void RewardsManager::OnSceneLoaded(const std::string& sceneName) {
    if (!enabled() || !isScreenScheduled) return;
    const NetworkGameManager* match = NetworkGameManager::Instance().Get();
    // The match manager may be absent, so it is tested before its lobby name is read; the menu and
    // the selected lobby map still match without it.
    const bool suitable = sceneName == Utils::MENU_SCENE || (match && sceneName == match->hostLobbyName) ||
                          sceneName == LobbyHandler::CurrentSelectedLobbyMapScene();
    if (suitable)
        Invoke(
            "ShowSessionSummary", [this] { ShowSessionSummary(); }, kSummaryDelay);
}

void RewardsManager::ShowSessionSummary() {
    // Lowered first, so later scene loads don't schedule the same summary again.
    isScreenScheduled = false;
    if (PauseManager* pause = PauseManager::Instance().Get()) {
        if (pause->isPaused) pause->ForceResume();
        pause->AllowPausing = false;
    }
    const DatabaseHandler* database = DatabaseHandler::Instance().Get();
    // Shows the balance after the grant, since the reward was added to currencyObject before the
    // summary was scheduled; without a database it reads 0.
    if (engine::Text* total = totalQuazelsText.Get())
        total->text = std::to_string(database ? database->currencyObject.Quazels : 0);
    if (engine::Text* summary = sessionSummaryText.Get())
        summary->text = "Qualified Rounds: " + std::to_string(qualifiedRounds) +
                        "\nQuazels Earned: " + std::to_string(earnedQuazels) + " <sprite=0>";
    if (View* panel = sessionSummaryPanel.Get()) panel->Show();
    app().cursor().visible = true;
    app().cursor().lockState = engine::CursorLockMode::None;
    isSessionScreenActive = true;
    onSessionScreenActive.Raise();
}

void RewardsManager::CloseSesstionSummary() {
    isSessionScreenActive = false;
    onSesstionScreenClosed.Raise();
    if (PauseManager* pause = PauseManager::Instance().Get()) pause->AllowPausing = true;
    // In the menu the cursor must stay free for the interface; in other scenes its state is left
    // untouched.
    if (app().sceneManager().activeSceneName() == Utils::MENU_SCENE) {
        app().cursor().visible = true;
        app().cursor().lockState = engine::CursorLockMode::None;
    }
}

void RewardsManager::ForceCloseSessionSummary() {
    // Hides the panel itself and raises no closed event, unlike the close control's path.
    isSessionScreenActive = false;
    if (View* panel = sessionSummaryPanel.Get()) panel->ForceHide();
}

void RewardsManager::ResetSessionDetails() {
    isSessionScreenActive = false;
    isScreenScheduled = false;
    qualifiedRounds = 0;
    earnedQuazels = 0;
}

void RewardsManager::CalculateAndGiveRewards(bool isManOfTheMatch) {
    isSessionScreenActive = false;
    isScreenScheduled = false;
    NetworkGameManager* manager = NetworkGameManager::Instance().Get();
    // Without a match manager the count is 0: nothing is granted, yet the summary is still
    // scheduled and shows zeros.
    const int32_t q = manager ? manager->qualifiedRounds : 0;
    qualifiedRounds = q;
    earnedQuazels = 0;
    if (q >= 1) {
        // One draw serves every round.
        earnedQuazels = q * app().random().Range(15, 30);
        if (isManOfTheMatch) {
            // The winner's bonus is a flat 25 per round on top of the draw. With 3 rounds and a
            // draw of 20, a survivor gets 60 and the winner 60 + 75 = 135.
            earnedQuazels += q * 25;
            if (DatabaseHandler* database = DatabaseHandler::Instance().Get()) {
                database->userStatsObject.IncreamentMatchesWon();
                database->SaveUserStats();
                // The returned task is not awaited, so a slow leaderboard can't hold up the
                // Quazels granted below.
                ReportMatchesWon(database->userStatsObject.matchesWon);
            }
        }
        if (earnedQuazels >= 1) {
            if (DatabaseHandler* database = DatabaseHandler::Instance().Get()) {
                database->currencyObject.AddQuazels(earnedQuazels);
                database->SaveCurrencyData();
            }
        }
    }
    isScreenScheduled = true;
}

engine::Task<void> RewardsManager::ReportMatchesWon(int64_t matchesWon) {
    services::Services* services = services::Services::Find(app());
    if (!services || !services->Games().IsAuthenticated()) {
        Utils::DebugLog("User is not authenticated!");
        co_return;
    }
    try {
        (void)co_await services->Games().ReportScore(matchesWon, matchesWonLeaderboardId);
    } catch (const std::exception&) {
        // The outcome is not the reward's concern: the completion is logged either way.
    }
    Utils::DebugLog("========= SCORE UPDATED TO LEADERBOARD =========");
}
