#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

// Presence reporting. The game reports what the player is doing; no presence service is connected,
// so the reports go nowhere.
class DiscordController : public engine::Behaviour {
public:
    enum class PLAYER_STATES {
        Signing_In = 0,
        In_Menu = 1,
        Customizing_Character = 2,
        In_Lobby = 3,
        In_Game_Selection = 4,
        Playing = 5,
        In_Winning_Area = 6,
    };

    static engine::Ref<DiscordController>& Instance();

    bool enableDiscordRichPresence = false;  // not read

    void Awake() override;
    // Reports nothing.
    void ChangeActivity(PLAYER_STATES current_state, const std::string& gameName = "",
                        const std::string& lobby = "");
};
