#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

// The local player's session reward: Quazels for the rounds it survived, and a won match for the
// session's winner. Kept across scene loads for the whole run; a later instance destroys its own
// object. (The session summary panel comes with the winner-scene work.)
class RewardsManager : public engine::Behaviour {
public:
    static engine::Ref<RewardsManager>& Instance();

    int32_t qualifiedRounds = 0;     // rounds survived in the last rewarded session
    int32_t earnedQuazels = 0;       // Quazels granted for the last rewarded session
    bool isScreenScheduled = false;  // the summary waits for the next suitable scene
    bool isSessionScreenActive = false;
    engine::Event<> onSessionScreenActive;
    engine::Event<> onSesstionScreenClosed;

    void Awake() override;

    // Computes and grants the local player's reward for the session that just ended for it.
    void CalculateAndGiveRewards(bool isManOfTheMatch);
};
