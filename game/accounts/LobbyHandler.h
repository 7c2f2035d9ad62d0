#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

// Carries the host's selected lobby scene across scene loads for the session code. Kept across
// loads; the first instance wins and a later copy destroys its own object.
class LobbyHandler : public engine::Behaviour {
public:
    static constexpr const char* DEFAULT_LOBBY_SCENE = "Classic Lobby";
    static constexpr const char* DEFAULT_LOBBY_MAP_ID = "LM#1";

    static engine::Ref<LobbyHandler>& Instance();
    // The selected lobby scene of the current App: the instance's choice, or the default lobby when
    // no instance exists (a session started before the menu placed one still has a lobby to load).
    static std::string CurrentSelectedLobbyMapScene();

    std::string currentSelectedLobbyMapScene = DEFAULT_LOBBY_SCENE;

    void Awake() override;

    const std::string& GetCurrentLobbyName() const { return currentSelectedLobbyMapScene; }
    void SetCurrentLobby(const std::string& name) { currentSelectedLobbyMapScene = name; }
};
