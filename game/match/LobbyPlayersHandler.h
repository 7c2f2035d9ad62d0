#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine
class PlayerDataHandler;
class View;
struct PlayerData;

// The session's player list: one row per roster record on every peer with a dead marker for the
// eliminated, the count against the lobby's limit, its name and its join code on request. The host
// alone can kick and ban (each behind a confirmation) and lift bans. Opened with Tab; the local
// character stays frozen while it is open. Built once per session by the first InitializeList.
class LobbyPlayersHandler : public engine::Behaviour {
public:
    static constexpr const char* kickMessage = "You have been kicked by the host!";
    static constexpr const char* banMessage = "You have been banned from this lobby!";

    static engine::Ref<LobbyPlayersHandler>& Instance();

    engine::Ref<View> playerListPanel;
    engine::Ref<View> mapsAndGameModeEditPanel;
    engine::Ref<View> confirmKickPanel;
    engine::Ref<View> playerBanListPanel;
    engine::Ref<engine::Text> playerCountText;
    engine::Ref<engine::Text> lobbyTitleText;
    engine::Ref<engine::Text> lobbyCodeText;
    engine::Ref<engine::Text> confirmKickTitleText;
    engine::Ref<engine::Text> kickOrBanButtonText;
    engine::Ref<engine::Button> kickOrBanButton;
    engine::Ref<engine::GameObject> banListButtonObject;
    engine::Ref<engine::GameObject> playerTrackUI;
    std::string playerListTemplate;  // children: 1 name, 2 kick button, 3 ban button, 4 dead marker
    engine::Ref<engine::GameObject> listContent;
    std::string playerBanListUITemplate;  // children: 1 name, 2 unban button
    engine::Ref<engine::GameObject> playerBanListContent;

    engine::Ref<PlayerDataHandler> playerDataHandler;
    std::map<uint64_t, engine::Ref<engine::GameObject>> playerListDict;
    std::map<uint64_t, engine::Ref<engine::GameObject>> bannedPlayerListDict;  // host: ban rows by client id
    bool isInitialized = false;
    bool isPlayerListWindowActive = false;
    bool isNotShowingLobbyCode = false;

    void InitializeList(bool resetDeathUI);
    void OpenPlayerList();
    void ClosePlayerList();
    void HideListPanel();
    void ShowLobbyCode();
    bool isLobbyDetailWindowActive() const { return isPlayerListWindowActive; }

    void OnPlayerDataAdded(const PlayerData& data);
    void OnPlayerDataRemoved(const PlayerData& data);
    void OnPlayerDied(const PlayerData& data);

    // ---- host moderation ----
    void ConfirmKickPlayer(const PlayerData& data);
    void KickPlayer(const PlayerData& data);
    void ConfirmBanPlayer(const PlayerData& data);
    void BanPlayer(const PlayerData& data);
    void UnBanPlayer(const PlayerData& data);
    void ImmediateBanDisconnect(const PlayerData& data);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void UpdateCount();
    // The confirmation panel for a kick or a ban, whose button then runs `onConfirm`.
    void Confirm(const char* action, const std::string& title, std::function<void()> onConfirm);
    bool IsHost() const;
    void Disconnect(const PlayerData& data, const char* reason);
};
