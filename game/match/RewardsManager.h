#pragma once

#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace engine {
class Text;
}
class View;

// The local player's session reward: Quazels for the rounds it survived, and a won match for the
// session's winner. Kept across scene loads for the whole run; a later instance destroys its own
// object. The session summary shows a second after the next "Menu" or lobby scene has loaded.
// Each peer computes its own reward: no amount is taken from another peer.
class RewardsManager : public engine::Behaviour {
public:
    static engine::Ref<RewardsManager>& Instance();

    engine::Ref<View> sessionSummaryPanel;
    engine::Ref<engine::Text> sessionSummaryText;
    engine::Ref<engine::Text> totalQuazelsText;
    // The platform game services' leaderboard of matches won.
    std::string matchesWonLeaderboardId = "matches_won";

    int32_t qualifiedRounds = 0;     // rounds survived in the last rewarded session
    int32_t earnedQuazels = 0;       // Quazels granted for the last rewarded session
    bool isScreenScheduled = false;  // the summary waits for the next suitable scene
    bool isSessionScreenActive = false;
    engine::Event<> onSessionScreenActive;
    engine::Event<> onSesstionScreenClosed;

    void Awake() override;
    void OnDestroy() override;

    // Computes and grants the local player's reward for the session that just ended for it.
    void CalculateAndGiveRewards(bool isManOfTheMatch);
    void ShowSessionSummary();
    // The close control's action; it leaves hiding the panel to that control.
    void CloseSesstionSummary();
    void ForceCloseSessionSummary();
    void ResetSessionDetails();

private:
    void OnSceneLoaded(const std::string& sceneName);
    // Reports the matches won to the leaderboard when the platform game services have a signed-in
    // user; the report's completion is logged whatever its outcome.
    engine::Task<void> ReportMatchesWon(int64_t matchesWon);
    bool listening_ = false;
};
