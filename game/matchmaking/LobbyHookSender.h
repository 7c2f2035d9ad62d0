#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "services/LobbyService.h"

namespace engine {
class Toggle;
}

// Announces each public lobby this player creates on the game's chat channel, unless the player
// switched the announcement off (a stored toggle of the online-play screen).
class LobbyHookSender : public engine::Behaviour {
public:
    static constexpr const char* LOBBY_SEND_HOOK_KEY = "lobby_send_hook";

    engine::Ref<engine::Toggle> lobbySendHookToggle;

    void Start() override;

    void SendLobbyCreationHook(const services::Lobby& lobby);
    void LoadValue();
    void ApplyValue(bool value, bool save);
    void OnToggleValueChanged(bool value);

    // The announcement text of `lobby`, created by the local player.
    std::string BuildMessage(const services::Lobby& lobby);
};
