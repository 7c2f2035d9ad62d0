/*
 * Runs the create and join flows of the online-play screen as coroutines started by its buttons.
 * Creating goes from relay allocation to host session to lobby record; the three ways of joining
 * differ in how they obtain a lobby and all end in JoinRelay, which reads the relay code from the
 * lobby's data and starts the client. The current lobby is left in NetworkGameManager for the rest
 * of the game. Service failures go to two handlers that hide the loading screen and choose the
 * notice. Buttons disabled by a flow come back by timer, whether or not the flow has finished.
 */
#include "game/matchmaking/LobbyRelayManager.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/LobbyHandler.h"
#include "game/app/GameConfiguration.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/app/ui/Toast.h"
#include "game/match/ConnectionManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/matchmaking/ProfanityFilter.h"
#include "game/matchmaking/RelayTransport.h"
#include "services/Exceptions.h"
#include "services/Services.h"

namespace {

constexpr const char* kConnectionType = "dtls";

bool IsBlank(const std::string& text) {
    // An empty string also counts as blank, since the search then finds nothing.
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

void Notice(const std::string& text) {
    Toast::Show(text, LobbyRelayManager::kNoticeSeconds);
}

void ShowLoading(const std::string& text) {
    if (LoadingScreen* screen = LoadingScreen::Instance().Get()) screen->ShowLoadingScreen(text);
}

void HideLoading() {
    if (LoadingScreen* screen = LoadingScreen::Instance().Get()) screen->HideLoadingScreen();
}

void CancelButton(bool shown) {
    if (LoadingScreen* screen = LoadingScreen::Instance().Get()) screen->CancelButtonStatus(shown);
}

void SetInteractable(const engine::Ref<engine::Button>& button, bool value) {
    if (engine::Button* b = button.Get()) b->interactable = value;
}

services::Services& ServicesOf(engine::App& app) {
    services::Services* services = services::Services::Find(app);
    ENGINE_ASSERT(services, "the online-play screen needs the App's online services");
    return *services;
}

// The connection-info text of a member's lobby player data: the allocation's first endpoint.
std::string ConnectionText(const services::Allocation& allocation) {
    if (allocation.serverEndpoints.empty()) return {};
    const services::RelayServerEndpoint& endpoint = allocation.serverEndpoints.front();
    return endpoint.connectionType + "://" + endpoint.host + ":" + std::to_string(endpoint.port);
}

}  // namespace

engine::Ref<LobbyRelayManager>& LobbyRelayManager::Instance() {
    return engine::App::Current().Instance<LobbyRelayManager>();
}

void LobbyRelayManager::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void LobbyRelayManager::Start() {
    const GameConfiguration* config = GameConfiguration::Instance().Get();
    if (engine::Slider* slider = lobbyPlayersSlider.Get()) {
        // The Play Store flag is tested first and so wins if both are set. Without a
        // configuration, or with neither flag, the slider keeps the range and value from the
        // scene.
        if (config && config->playStoreBuild) {
            slider->SetMaxValue(float(maxPlayersForMobile));
        } else if (config && config->steamBuild) {
            slider->SetMaxValue(float(maxPlayersForPC));
            slider->SetValue(10);
        }
    }
    ResetUIs();
    // These handlers drop the returned task, so each flow has to show its own failures to the
    // player.
    if (engine::Button* b = createLobbyButton.Get()) b->onClick.Add(this, [this] { CreateLobby(); });
    if (engine::Button* b = lobbyJoinWithCodeButton.Get())
        b->onClick.Add(this, [this] { JoinLobbyWithCode(); });
    if (engine::Button* b = quickGameButton.Get()) b->onClick.Add(this, [this] { QuickJoinLobby(); });
    if (engine::Button* b = refreshButton.Get()) b->onClick.Add(this, [this] { ShowLobbies(); });
}

std::string LobbyRelayManager::ApplicationVersion() {
    return app().application().version;
}

// ---- screen state ----

void LobbyRelayManager::ToggleLobbyType() {
    isPrivate = !isPrivate;
    UpdateSliderTextUI();
}

void LobbyRelayManager::UpdateSliderTextUI() {
    if (engine::Text* text = lobbyTypeText.Get()) text->text = isPrivate ? "PRIVATE" : "PUBLIC";
}

void LobbyRelayManager::OnMaxPlayersSliderValueChanged() {
    if (engine::Text* text = maxPlayersText.Get())
        if (const engine::Slider* slider = maxPlayersSlider.Get())
            text->text = std::to_string(int(std::trunc(slider->value())));
}

void LobbyRelayManager::ResetUIs() {
    OnMaxPlayersSliderValueChanged();
    isPrivate = false;
    UpdateSliderTextUI();
}

void LobbyRelayManager::EnableCreateLobbyButton() {
    SetInteractable(createLobbyButton, true);
}

void LobbyRelayManager::EnableQuickJoinButton() {
    SetInteractable(quickGameButton, true);
}

void LobbyRelayManager::EnableRefreshButton() {
    SetInteractable(refreshButton, true);
}

void LobbyRelayManager::EnableLobbyJoinButton() {
    lobbyJoinAllowed = true;
    SetInteractable(lobbyJoinWithCodeButton, true);
    for (const auto& button : lobbyListJoinButtons) SetInteractable(button, true);
}

// Blocks further joins until joinLobbyThreshold has passed. The flag is needed besides the buttons
// because the list may be refilled meanwhile: FillRow reads it and leaves new rows disabled, and
// EnableLobbyJoinButton later releases them together with the rest.
void LobbyRelayManager::OnLobbyJoining() {
    lobbyJoinAllowed = false;
    SetInteractable(lobbyJoinWithCodeButton, false);
    for (const auto& button : lobbyListJoinButtons) SetInteractable(button, false);
    Invoke([this] { EnableLobbyJoinButton(); }, joinLobbyThreshold);
}

void LobbyRelayManager::SetPlayerName() {
    std::string name;
    if (const AuthenticationManager* auth = AuthenticationManager::Instance().Get())
        name = auth->playerName.substr(0, auth->playerName.find('#'));
    // Keeps the part before '#': "Ann#1234" gives "Ann", and a name without '#' is kept whole
    // because substr accepts npos as the length. "#1234" leaves nothing, so a random name is used,
    // as it is when there is no AuthenticationManager.
    NetworkGameManager::localPlayerName() = IsBlank(name) ? Utils::GetRandomPlayerName() : name;
}

// ---- create ----

engine::Task<void> LobbyRelayManager::CreateLobby() {
    CancelButton(false);
    engine::InputField* nameField = lobbyNameField.Get();
    std::string name = nameField ? nameField->text() : std::string();
    if (const engine::Slider* slider = maxPlayersSlider.Get())
        maxPlayers = int32_t(std::trunc(slider->value()));
    if (IsBlank(name)) {
        Notice("Enter lobby name!");
        co_return;
    }
    name = ProfanityFilter::Filter(name);
    // Writes the filtered name back so the player sees the name that will be advertised.
    if (nameField) nameField->SetText(name);
    SetInteractable(createLobbyButton, false);
    Invoke([this] { EnableCreateLobbyButton(); }, createLobbyThreshold);

    ShowLoading("Creating Allocation");
    Utils::DebugLog("Creating relay allocation..");
    ConnectionManager* connection = ConnectionManager::Instance().Get();
    if (connection) connection->maxPlayers = maxPlayers;
    services::Services& services = ServicesOf(app());

    services::Allocation allocation;
    std::string relayJoinCode;
    // Failures are copied out of the catch block, where C++ allows no co_await, and dealt with
    // afterwards as ordinary coroutine code. The join flows use the same pattern.
    std::optional<services::RelayServiceException> relayFailure;
    try {
        allocation = co_await services.Relay().CreateAllocation(maxPlayers);
        relayJoinCode = co_await services.Relay().GetJoinCode(allocation.allocationId);
    } catch (const services::RelayServiceException& e) {
        relayFailure = e;
    }
    if (relayFailure) {
        OnRelayServiceException(*relayFailure);
        co_return;
    }
    if (connection) {
        // A missing endpoint is only logged; the host start is still attempted and its result
        // decides whether the flow goes on.
        if (!ApplyRelayData(connection->transport, allocation, true, kConnectionType))
            app().log().Warning("LobbyRelayManager: the allocation names no \"dtls\" endpoint");
        SetPlayerName();
        // Leaving here comes before any lobby record is created, so there is none to remove.
        if (!connection->StartHost(false)) co_return;  // the failed start shows its own error
    }

    services::CreateLobbyOptions options;
    options.isPrivate = isPrivate;
    // The relay code is given Member visibility, unlike the two Public items, which the lobby list
    // needs before anyone joins.
    options.data[JOIN_CODE_KEY] = {services::DataVisibility::Member, relayJoinCode,
                                   services::DataIndex::None};
    // Stored in StringIndex1 because QuickJoinLobby filters on that index; the two must stay the
    // same or quick join finds no match.
    options.data[HOST_VERSION_KEY] = {services::DataVisibility::Public, ApplicationVersion(),
                                      services::DataIndex::StringIndex1};
    // The flag is text, and readers compare it exactly with "True", so spelling and case matter.
    options.data[IS_STARTED_KEY] = {services::DataVisibility::Public, "False", services::DataIndex::None};
    Utils::DebugLog("Creating lobby");
    ShowLoading("Creating Lobby");
    services::Lobby lobby;
    std::optional<services::LobbyServiceException> lobbyFailure;
    try {
        lobby = co_await services.Lobby().CreateLobby(name, maxPlayers, options);
    } catch (const services::LobbyServiceException& e) {
        lobbyFailure = e;
    }
    if (lobbyFailure) {
        // The host session is already running by now and would otherwise continue with no lobby
        // pointing to it.
        if (connection) connection->StopSession(false);
        OnLobbyRequestException(*lobbyFailure);
        co_return;
    }

    NetworkGameManager* game = NetworkGameManager::Instance().Get();
    if (game) {
        game->currentLobby = lobby;
        game->currentLobbyID = lobby.id;
    }
    ShowLoading("Updating Data");
    // The lobby code is what players type to join: it stays out of the log.
    Utils::DebugLog("Created lobby " + name);
    // The result is ignored: if the update fails, the failure is logged and the game still starts.
    co_await UpdatePlayerData(NetworkGameManager::localPlayerAuthId(), lobby.id, allocation.allocationId,
                              ConnectionText(allocation));
    ShowLoading("Starting");
    CancelButton(true);
    if (game) {
        game->StartHeartBeatLobby(lobby.id, 15);
        game->LoadScene(LobbyHandler::CurrentSelectedLobbyMapScene());
    }
    // Raised last, after the session, the lobby and the scene request. LobbyHookSender announces
    // the lobby from here.
    onLobbyCreated.Raise(lobby);
}

// Stores the relay allocation on the player's entry in the lobby. The strings are taken by value
// so that they live in the coroutine frame across the await. A lobby service failure becomes a log
// line and false; other exceptions pass through to the caller.
engine::Task<bool> LobbyRelayManager::UpdatePlayerData(std::string playerId, std::string lobbyId,
                                                       std::string allocationId, std::string connectionText) {
    services::UpdatePlayerOptions options;
    options.allocationId = allocationId;
    options.connectionInfo = connectionText;
    std::string failure;
    try {
        co_await ServicesOf(app()).Lobby().UpdatePlayer(lobbyId, playerId, options);
        co_return true;
    } catch (const services::LobbyServiceException& e) {
        failure = e.what();
    }
    Utils::DebugLog("ERROR in updating player data " + failure);
    co_return false;
}

// ---- join ----

engine::Task<void> LobbyRelayManager::JoinLobbyWithCode() {
    CancelButton(false);
    const engine::InputField* codeField = lobbyJoinCodeInputField.Get();
    const std::string code = codeField ? codeField->text() : std::string();
    if (IsBlank(code)) {
        Notice("Enter lobby code!");
        co_return;
    }
    ShowLoading("Joining Lobby");
    Utils::DebugLog("Joining Lobby");
    OnLobbyJoining();
    services::LobbyService& lobbies = ServicesOf(app()).Lobby();
    services::Lobby lobby;
    std::optional<services::LobbyServiceException> failure;
    try {
        lobby = co_await lobbies.JoinLobbyByCode(code);
    } catch (const services::LobbyServiceException& e) {
        failure = e;
    }
    if (failure) {
        OnLobbyRequestException(*failure);
        co_return;
    }
    const auto version = lobby.data.find(HOST_VERSION_KEY);
    // A lobby without a version entry counts as a mismatch.
    if (version != lobby.data.end() && version->second.value == ApplicationVersion()) {
        co_await JoinRelay(lobby);
        co_return;
    }
    try {
        // Gives up the place taken by the join above. If the removal fails, the player still gets
        // the same version notice.
        co_await lobbies.RemovePlayer(lobby.id, NetworkGameManager::localPlayerAuthId());
    } catch (const services::LobbyServiceException& e) {
        failure = e;
    }
    HideLoading();
    Notice("Version Mismatched!");
}

// Entry point for a row of the lobby list. The listed record already holds the version and the
// started flag, so both are checked before any join request is sent. They are as old as the last
// query, so the service can still refuse the join, which JoinLobbyWithID handles.
engine::Task<void> LobbyRelayManager::JoinLobby(std::optional<services::Lobby> lobby) {
    if (!lobby) {
        Notice("Lobby no longer exists");
        ShowLobbies();
        co_return;
    }
    const auto version = lobby->data.find(HOST_VERSION_KEY);
    if (version == lobby->data.end() || version->second.value != ApplicationVersion()) {
        Notice("Version Mismatched!");
        co_return;
    }
    const auto started = lobby->data.find(IS_STARTED_KEY);
    if (started != lobby->data.end() && started->second.value == "True") {
        Notice("You cannot join Started lobbies!");
        ShowLobbies();
        // No join was sent, but the same pause applies, so rows filled by the refresh during it
        // come up disabled.
        OnLobbyJoining();
        co_return;
    }
    co_await JoinLobbyWithID(std::move(*lobby));
}

engine::Task<void> LobbyRelayManager::JoinLobbyWithID(services::Lobby listed) {
    CancelButton(false);
    Utils::DebugLog("Joining Lobby with id " + listed.id);
    ShowLoading("Joining Lobby");
    OnLobbyJoining();
    services::Lobby lobby;
    std::optional<services::LobbyServiceException> failure;
    try {
        // Only the id of the listed record is used. JoinRelay needs the record returned here,
        // since the relay code is Member data that a public listing doesn't carry.
        lobby = co_await ServicesOf(app()).Lobby().JoinLobbyById(listed.id);
    } catch (const services::LobbyServiceException& e) {
        failure = e;
    }
    if (failure) {
        OnLobbyRequestException(*failure);
        co_return;
    }
    co_await JoinRelay(std::move(lobby));
}

engine::Task<void> LobbyRelayManager::QuickJoinLobby() {
    CancelButton(false);
    SetInteractable(quickGameButton, false);
    Invoke([this] { EnableQuickJoinButton(); }, quickGameThreshold);
    Utils::DebugLog("Quick joining Lobby");
    ShowLoading("Finding Lobby");
    // Asking only for lobbies of this exact version is what lets this flow go to JoinRelay without
    // a version check of its own.
    const std::vector<services::QueryFilter> filters{
        {services::QueryField::StringIndex1, ApplicationVersion(), services::QueryOp::Equal}};
    services::Lobby lobby;
    std::optional<services::LobbyServiceException> failure;
    try {
        lobby = co_await ServicesOf(app()).Lobby().QuickJoinLobby(filters);
    } catch (const services::LobbyServiceException& e) {
        failure = e;
    }
    if (failure) {
        OnLobbyRequestException(*failure);
        co_return;
    }
    ShowLoading("Joining Lobby");
    co_await JoinRelay(std::move(lobby));
}

// Shared last stage of every join; the player must already be a member of `lobby`. It exchanges
// the lobby's relay code for an allocation, points the transport at it and only then starts the
// client.
engine::Task<void> LobbyRelayManager::JoinRelay(services::Lobby lobby) {
    NetworkGameManager* game = NetworkGameManager::Instance().Get();
    if (game) {
        game->currentLobby = lobby;
        game->currentLobbyID = lobby.id;
    }
    Utils::DebugLog("Joined Lobby! " + lobby.name);
    ShowLoading("Joining Allocation");
    const auto code = lobby.data.find(JOIN_CODE_KEY);
    services::JoinAllocation allocation;
    std::optional<services::RelayServiceException> failure;
    if (code == lobby.data.end()) {
        // A record without the relay's code cannot be reached: the same as a code the relay forgot.
        failure.emplace(services::RelayExceptionReason::JoinCodeNotFound,
                        "the lobby holds no relay join code");
    } else {
        try {
            allocation = co_await ServicesOf(app()).Relay().JoinAllocationByCode(code->second.value);
        } catch (const services::RelayServiceException& e) {
            failure = e;
        }
    }
    if (failure) {
        OnRelayServiceException(*failure);
        co_return;
    }
    ConnectionManager* connection = ConnectionManager::Instance().Get();
    // The client also passes the host's connection data, which names the peer the relay should
    // connect it to; the host's own call has none to pass.
    if (connection && !ApplyRelayData(connection->transport, allocation, false, kConnectionType,
                                      allocation.hostConnectionData))
        app().log().Warning("LobbyRelayManager: the allocation names no \"dtls\" endpoint");
    SetPlayerName();
    ShowLoading("Updating Data");
    co_await UpdatePlayerData(NetworkGameManager::localPlayerAuthId(), lobby.id, allocation.allocationId,
                              ConnectionText(allocation));
    ShowLoading("Starting");
    // The flows hid the cancel button at their start; it is offered again once the relay and lobby
    // steps are over.
    CancelButton(true);
    if (connection && !connection->StartClient()) co_return;  // the failed start shows its own error
}

// ---- failures ----

void LobbyRelayManager::OnLobbyRequestException(const services::LobbyServiceException& e) {
    HideLoading();
    Utils::DebugLog(e.ReasonName() + " " + e.what());
    using Reason = services::LobbyExceptionReason;
    // The cases that call ShowLobbies mean the list on screen is out of date. PlayerNotFound
    // closes the loading screen without a notice, and a reason not listed here is shown by its
    // name.
    switch (e.reason()) {
        case Reason::LobbyNotFound:
            Notice("Lobby not found!");
            ShowLobbies();
            break;
        case Reason::PlayerNotFound:
            break;
        case Reason::LobbyFull:
            Notice("Lobby is full!");
            break;
        case Reason::LobbyLocked:
            Notice("The Lobby is already started!");
            ShowLobbies();
            break;
        case Reason::NoOpenLobbies:
            Notice("No public lobbies found!");
            break;
        case Reason::InvalidJoinCode:
            Notice("Invalid code!");
            break;
        default:
            Notice(e.ReasonName());
            break;
    }
}

void LobbyRelayManager::OnRelayServiceException(const services::RelayServiceException& e) {
    if (ConnectionManager* connection = ConnectionManager::Instance().Get()) connection->StopSession(false);
    HideLoading();
    Utils::DebugLog(e.ReasonName() + " " + e.what());
    // JoinRelay reports a lobby with no relay code under this same reason, so both situations give
    // the player one message.
    if (e.reason() == services::RelayExceptionReason::JoinCodeNotFound)
        Notice("The lobby no longer exists");
    else
        Notice(e.ReasonName());
}
