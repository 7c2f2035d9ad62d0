#include "game/match/RewardsManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/match/NetworkGameManager.h"

engine::Ref<RewardsManager>& RewardsManager::Instance() {
    return engine::App::Current().Instance<RewardsManager>();
}

void RewardsManager::Awake() {
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    if (!transform().parent()) app().DontDestroyOnLoad(gameObject());
}

void RewardsManager::CalculateAndGiveRewards(bool isManOfTheMatch) {
    isSessionScreenActive = false;
    isScreenScheduled = false;
    NetworkGameManager* manager = NetworkGameManager::Instance().Get();
    const int32_t q = manager ? manager->qualifiedRounds : 0;
    qualifiedRounds = q;
    earnedQuazels = 0;
    if (q >= 1) {
        // One draw serves every round.
        earnedQuazels = q * app().random().Range(15, 30);
        if (isManOfTheMatch) {
            earnedQuazels += q * 25;
            if (DatabaseHandler* database = DatabaseHandler::Instance().Get()) {
                database->userStatsObject.IncreamentMatchesWon();
                database->SaveUserStats();
            }
            // This client has no platform game services, so no leaderboard report is possible.
            Utils::DebugLog("User is not authenticated!");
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
