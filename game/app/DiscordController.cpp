/*
 * Registers the first instance for lookup through the current App and accepts activity reports,
 * which the empty body discards.
 */
#include "game/app/DiscordController.h"

#include "game/app/Registration.h"

engine::Ref<DiscordController>& DiscordController::Instance() {
    return engine::App::Current().Instance<DiscordController>();
}

void DiscordController::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void DiscordController::ChangeActivity(PLAYER_STATES, const std::string&, const std::string&) {}
