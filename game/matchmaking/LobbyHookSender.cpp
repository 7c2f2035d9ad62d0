/*
 * Posts a chat message through WebHookManager when LobbyRelayManager raises onLobbyCreated. Start
 * subscribes to that event, then shows the stored preference on the toggle and listens for
 * changes, which are written back to the preferences. The preference is consulted again at sending
 * time only when the toggle is gone.
 */
#include "game/matchmaking/LobbyHookSender.h"

#include "engine/App.h"
#include "engine/platform/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Toggle.h"
#include "game/accounts/LobbyHandler.h"
#include "game/match/NetworkGameManager.h"
#include "game/matchmaking/LobbyRelayManager.h"
#include "game/matchmaking/WebHookManager.h"
#include "game/settings/SettingsManager.h"

namespace {

const char* PlatformName(engine::RuntimePlatform platform) {
    switch (platform) {
        case engine::RuntimePlatform::WindowsPlayer:
            return "Windows";
        case engine::RuntimePlatform::LinuxPlayer:
            return "Linux";
        case engine::RuntimePlatform::OSXPlayer:
            return "Mac";
        case engine::RuntimePlatform::Android:
            return "Android";
        case engine::RuntimePlatform::IPhonePlayer:
            return "IPhone";
        default:
            return "Unknown";
    }
}

}  // namespace

void LobbyHookSender::Start() {
    if (LobbyRelayManager* screen = LobbyRelayManager::Instance().Get())
        screen->onLobbyCreated.Add(this,
                                   [this](const services::Lobby& lobby) { SendLobbyCreationHook(lobby); });
    // Restoring the value before the listener below is added keeps that listener from saving it
    // straight back.
    LoadValue();
    if (engine::Toggle* toggle = lobbySendHookToggle.Get()) {
        toggle->onValueChanged.Clear();
        toggle->onValueChanged.Add(this, [this](bool value) { OnToggleValueChanged(value); });
    }
}

void LobbyHookSender::LoadValue() {
    // The default of 1 leaves announcements on for a player who has never touched the toggle.
    ApplyValue(app().prefs().GetInt(LOBBY_SEND_HOOK_KEY, 1) != 0, false);
}

void LobbyHookSender::ApplyValue(bool value, bool save) {
    if (save) app().prefs().SetInt(LOBBY_SEND_HOOK_KEY, SettingsManager::boolToInt(value));
    if (engine::Toggle* toggle = lobbySendHookToggle.Get()) toggle->SetIsOn(value);
}

void LobbyHookSender::OnToggleValueChanged(bool value) {
    ApplyValue(value, true);
}

std::string LobbyHookSender::BuildMessage(const services::Lobby& lobby) {
    const engine::Application& application = app().application();
    const std::string mark = application.isMobilePlatform() ? ":mobile_phone:" : ":computer:";
    // Double backticks open a Markdown code span, so asterisks in a player or lobby name show as
    // typed instead of as emphasis.
    const std::string ticks = "``";
    std::string message = "--------------";
    message += "\n**" + ticks + NetworkGameManager::localPlayerName() + ticks + "** created **" + ticks +
               lobby.name + ticks + "** Lobby for **" + std::to_string(lobby.maxPlayers) + " Players!**";
    message += "\n\n**Lobby Map:** *" + LobbyHandler::CurrentSelectedLobbyMapScene() + "*";
    message += "\n\n**Join Code:** *" + lobby.lobbyCode + "*";
    message += "\n\n**Version:** " + application.version;
    message += "\n\n**Created from:** " + mark + " (" + PlatformName(application.platform) + ")";
    message += "\n--------------";
    return message;
}

void LobbyHookSender::SendLobbyCreationHook(const services::Lobby& lobby) {
    const engine::Toggle* toggle = lobbySendHookToggle.Get();
    WebHookManager* hook = WebHookManager::Instance().Get();
    // The toggle's current state wins; the stored value, again defaulting to 1, stands in when the
    // toggle no longer exists.
    const bool enabled = toggle ? toggle->isOn() : app().prefs().GetInt(LOBBY_SEND_HOOK_KEY, 1) != 0;
    // The message contains the join code, so a private lobby must not be announced whatever the
    // toggle says.
    if (lobby.isPrivate || !enabled || !hook) return;
    hook->SendWebHook(BuildMessage(lobby));
}
