#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "engine/math/Color.h"
#include "services/LobbyService.h"
#include "services/RelayService.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class Slider;
class Text;
}  // namespace engine
namespace services {
class LobbyServiceException;
class RelayServiceException;
}  // namespace services
class View;

// The online-play screen of "Menu": creates an online game (relay allocation, the lobby record that
// advertises it, the host session), joins one by its lobby code, from the lobby list or by quick
// join, and hands the running session to the match core. It only reacts to the screen's controls.
class LobbyRelayManager : public engine::Behaviour {
public:
    static constexpr const char* JOIN_CODE_KEY = "Join Code Key";
    static constexpr const char* HOST_VERSION_KEY = "Host Version";
    static constexpr const char* IS_STARTED_KEY = "Is Started";
    // How long a notice stays on screen.
    static constexpr float kNoticeSeconds = 2.0f;

    static engine::Ref<LobbyRelayManager>& Instance();

    // ---- screen (scene data) ----
    engine::Ref<engine::GameObject> lobbyContent;
    std::string lobbyTemplate;  // row template: name, count, version, tag, join button
    engine::Ref<engine::InputField> lobbyJoinCodeInputField;
    engine::Ref<View> fetchLobbiesPanel;
    engine::Ref<View> noLobbiesPanel;
    engine::Ref<engine::InputField> lobbyNameField;
    engine::Ref<engine::Slider> maxPlayersSlider;
    engine::Ref<engine::Text> maxPlayersText;
    engine::Ref<engine::Text> lobbyTypeText;
    engine::Ref<engine::Button> refreshButton;
    engine::Ref<engine::Button> quickGameButton;
    engine::Ref<engine::Button> lobbyJoinWithCodeButton;
    engine::Ref<engine::Button> createLobbyButton;
    engine::Color startedTagColor = engine::Color(0.85f, 0.3f, 0.3f, 1);
    engine::Color inLobbyTagColor = engine::Color(0.3f, 0.75f, 0.4f, 1);
    float refreshThreshold = 1;
    float quickGameThreshold = 1;
    float joinLobbyThreshold = 1;
    float createLobbyThreshold = 1;
    int32_t maxPlayersForMobile = 20;
    int32_t maxPlayersForPC = 30;
    engine::Ref<engine::Slider> lobbyPlayersSlider;
    std::vector<engine::Ref<engine::GameObject>> lobbyPool;
    std::vector<engine::Ref<engine::Button>> lobbyListJoinButtons;

    // ---- state ----
    bool isPrivate = false;
    int32_t maxPlayers = 0;
    bool lobbyJoinAllowed = true;
    // Raised after a created lobby is hosted and its lobby scene load requested.
    engine::Event<const services::Lobby&> onLobbyCreated;

    void Awake() override;
    void Start() override;

    // ---- bound to the screen ----
    engine::Task<void> CreateLobby();
    engine::Task<void> JoinLobbyWithCode();
    engine::Task<void> QuickJoinLobby();
    engine::Task<void> ShowLobbies();
    engine::Task<void> JoinLobby(std::optional<services::Lobby> lobby);
    void ToggleLobbyType();
    void UpdateSliderTextUI();
    void OnMaxPlayersSliderValueChanged();
    void ResetUIs();
    void EnableCreateLobbyButton();
    void EnableQuickJoinButton();
    void EnableRefreshButton();
    void EnableLobbyJoinButton();

    // ---- lobby list ----
    engine::Task<void> ListLobbies();
    engine::GameObject& GetLobbyObjectFromPool();

    // ---- steps ----
    void SetPlayerName();
    void OnLobbyJoining();
    engine::Task<void> JoinLobbyWithID(services::Lobby lobby);
    engine::Task<void> JoinRelay(services::Lobby lobby);
    engine::Task<bool> UpdatePlayerData(std::string playerId, std::string lobbyId, std::string allocationId,
                                        std::string connectionText);

private:
    void OnLobbyRequestException(const services::LobbyServiceException& e);
    void OnRelayServiceException(const services::RelayServiceException& e);
    void FillRow(engine::GameObject& row, const services::Lobby& lobby);
    std::string ApplicationVersion();
};
