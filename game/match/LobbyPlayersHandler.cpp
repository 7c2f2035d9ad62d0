/*
 * Mirrors the roster as UI rows by listening to PlayerDataHandler's events, and turns the host's
 * button clicks into kicks and bans. InitializeList has to run first: it passes the existing
 * records through OnPlayerDataAdded and then subscribes, so early and late players share one path.
 * A kick or ban goes from the row button through Confirm to KickPlayer or BanPlayer and ends in
 * Disconnect; the row itself goes only when the roster reports the removal. Two maps keyed by
 * client id tie records to their rows.
 */
#include "game/match/LobbyPlayersHandler.h"

#include <functional>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/app/Registration.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/View.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PauseManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/RewardsManager.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkManager.h"

namespace {

// Gives null when the row has too few children, so a template may leave out trailing parts. A row
// with 4 children has indices 0 to 3, and the dead marker at 4 is then simply skipped.
engine::GameObject* Child(engine::GameObject& row, int index) {
    engine::Transform& t = row.transform();
    return index < t.childCount() ? &t.GetChild(index)->gameObject() : nullptr;
}
void SetLabel(engine::GameObject* object, const std::string& text) {
    if (!object) return;
    if (auto* label = object->GetComponent<engine::Text>()) label->text = text;
}
void PlayClick() {
    if (AudioManager* audio = AudioManager::Instance().Get()) audio->PlayButtonClickSound();
}
void HideNow(const engine::Ref<View>& view) {
    if (View* v = view.Get()) v->ForceHide();
}

// Child positions in the row templates, counted from 0. Position 2 is the kick button in a player
// row but the unban button in a ban row, so reordering a template's children means changing these
// as well.
constexpr int kNameChild = 1;
constexpr int kKickChild = 2;
constexpr int kBanChild = 3;
constexpr int kDeadChild = 4;
constexpr int kUnbanChild = 2;

}  // namespace

engine::Ref<LobbyPlayersHandler>& LobbyPlayersHandler::Instance() {
    return engine::App::Current().Instance<LobbyPlayersHandler>();
}

void LobbyPlayersHandler::Awake() {
    if (!RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) return;
    playerDataHandler = PlayerDataHandler::Instance();
}

void LobbyPlayersHandler::OnDestroy() {
    // The handlers capture this object, so they have to be removed while the roster can still be
    // reached.
    if (PlayerDataHandler* roster = playerDataHandler.Get()) {
        roster->onPlayerDataAdded.RemoveAll(this);
        roster->onPlayerDataRemoved.RemoveAll(this);
        roster->onPlayerDied.RemoveAll(this);
        roster->onBannedPlayerConnected.RemoveAll(this);
    }
    engine::Ref<LobbyPlayersHandler>& instance = app().Instance<LobbyPlayersHandler>();
    if (instance.Get() == this) instance = {};
}

bool LobbyPlayersHandler::IsHost() const {
    const net::NetworkManager* network = net::NetworkManager::Singleton();
    // Tests for the server role, so a server without a player of its own also counts as host here.
    return network && network->IsServer();
}

void LobbyPlayersHandler::InitializeList(bool resetDeathUI) {
    PlayerDataHandler* roster = playerDataHandler.Get();
    // isInitialized stays false on this path, so a later call can still build the list.
    if (!roster) return;
    // Once built, the list is kept up to date by events, and a repeated call does not subscribe
    // again. It does nothing, or with resetDeathUI hides the dead marker on each row that still
    // exists.
    if (isInitialized) {
        if (!resetDeathUI) return;
        for (uint64_t id : roster->GetAllPlayerIdsList()) {
            auto it = playerListDict.find(id);
            if (it == playerListDict.end() || !it->second) continue;
            if (engine::GameObject* dead = Child(*it->second, kDeadChild)) dead->SetActive(false);
        }
        return;
    }
    const NetworkGameManager* match = NetworkGameManager::Instance().Get();
    if (match && match->currentLobby)
        if (engine::Text* title = lobbyTitleText.Get()) title->text = "Lobby: " + match->currentLobby->name;
    // The present players are added before the subscription, so none of them arrives twice.
    for (uint64_t id : roster->GetAllPlayerIdsList()) OnPlayerDataAdded(roster->GetPlayerData(id));
    roster->onPlayerDataAdded.Add(this, [this](const PlayerData& d) { OnPlayerDataAdded(d); });
    roster->onPlayerDataRemoved.Add(this, [this](const PlayerData& d) { OnPlayerDataRemoved(d); });
    roster->onPlayerDied.Add(this, [this](const PlayerData& d) { OnPlayerDied(d); });
    // A banned player who connects again is disconnected straight away, with no confirmation.
    roster->onBannedPlayerConnected.Add(this, [this](const PlayerData& d) { ImmediateBanDisconnect(d); });
    if (IsHost()) bannedPlayerListDict.clear();
    isInitialized = true;
}

// An existing row for this id is reused and keeps its label; a new one is made only if the id has
// no row or its object is gone.
void LobbyPlayersHandler::OnPlayerDataAdded(const PlayerData& data) {
    auto it = playerListDict.find(data.clientId);
    engine::GameObject* row = it != playerListDict.end() ? it->second.Get() : nullptr;
    if (!row && !playerListTemplate.empty() && app().HasTemplate(playerListTemplate)) {
        row = &app().Instantiate(playerListTemplate, {}, engine::Quaternion::identity(),
                                 listContent ? &listContent->transform() : nullptr);
        SetLabel(Child(*row, kNameChild), data.playerName.ToString());
        playerListDict[data.clientId] = engine::Ref<engine::GameObject>(*row);
    }
    const net::NetworkManager* network = net::NetworkManager::Singleton();
    // Only the host gets working kick and ban buttons, and not on its own row. On other rows and
    // peers the buttons stay as the template has them.
    if (row && IsHost() && network && data.clientId != network->LocalClientId()) {
        // The click comes long after this call, when the reference passed in may no longer be
        // valid, so the handlers hold their own copy.
        const PlayerData record = data;
        if (engine::GameObject* kick = Child(*row, kKickChild)) {
            kick->SetActive(true);
            if (auto* button = kick->GetComponent<engine::Button>())
                button->onClick.Add(this, [this, record] {
                    ConfirmKickPlayer(record);
                    PlayClick();
                });
        }
        if (engine::GameObject* ban = Child(*row, kBanChild)) {
            ban->SetActive(true);
            if (auto* button = ban->GetComponent<engine::Button>())
                button->onClick.Add(this, [this, record] {
                    ConfirmBanPlayer(record);
                    PlayClick();
                });
        }
    }
    // The count comes from the roster and not from the rows, so it is refreshed even when no row
    // could be made.
    UpdateCount();
}

void LobbyPlayersHandler::OnPlayerDataRemoved(const PlayerData& data) {
    auto it = playerListDict.find(data.clientId);
    if (it != playerListDict.end()) {
        if (engine::GameObject* row = it->second.Get()) app().Destroy(*row);
        // The entry is dropped even if the row object is already gone, which leaves the id free
        // for a later player.
        playerListDict.erase(it);
    }
    UpdateCount();
}

void LobbyPlayersHandler::OnPlayerDied(const PlayerData& data) {
    auto it = playerListDict.find(data.clientId);
    if (it == playerListDict.end() || !it->second) return;
    engine::GameObject& row = *it->second;
    engine::GameObject* dead = Child(row, kDeadChild);
    if (!dead) return;
    const net::NetworkManager* network = net::NetworkManager::Singleton();
    // True where the row has no kick button in use: on every row of a client, and on the host's
    // own row. The marker then moves into the kick button's place. On the host's other rows it
    // keeps its template position, so it does not cover the button.
    const bool ownOrClient = !IsHost() || (network && data.clientId == network->LocalClientId());
    if (ownOrClient)
        if (engine::GameObject* kick = Child(row, kKickChild)) {
            auto* from = kick->GetComponent<engine::RectTransform>();
            auto* to = dead->GetComponent<engine::RectTransform>();
            if (from && to) to->SetAnchoredPosition(from->anchoredPosition());
        }
    dead->SetActive(true);
}

void LobbyPlayersHandler::UpdateCount() {
    const NetworkGameManager* match = NetworkGameManager::Instance().Get();
    const PlayerDataHandler* roster = playerDataHandler.Get();
    // Without a lobby there is no limit to show, so the old text stays. With 3 players and a limit
    // of 8 the label reads "3 / 8".
    if (!match || !match->currentLobby || !roster) return;
    if (engine::Text* count = playerCountText.Get())
        count->text = std::to_string(roster->GetAllPlayerCount()) + " / " +
                      std::to_string(match->currentLobby->maxPlayers);
}

void LobbyPlayersHandler::ShowLobbyCode() {
    // The flag is true while the code is on display. It starts false, so the first call sets it
    // and shows the code; the second finds it true, clears it and puts the "Reveal Lobby Code"
    // prompt back. It flips even when there is no label to update.
    const bool wasHiding = isNotShowingLobbyCode;
    isNotShowingLobbyCode = !isNotShowingLobbyCode;
    engine::Text* code = lobbyCodeText.Get();
    if (!code) return;
    if (wasHiding) {
        code->text = "Reveal Lobby Code";
        return;
    }
    const NetworkGameManager* match = NetworkGameManager::Instance().Get();
    if (match && match->currentLobby) code->text = "Lobby Code: " + match->currentLobby->lobbyCode;
}

// ---------------------------------------------------------------- moderation (host)

void LobbyPlayersHandler::Disconnect(const PlayerData& data, const char* reason) {
    net::NetworkManager* network = net::NetworkManager::Singleton();
    // Kicks, bans and returning banned players all pass through here, so this one check keeps
    // clients from disconnecting anyone and the host from disconnecting itself.
    if (!network || !network->IsServer() || data.clientId == network->LocalClientId()) return;
    network->DisconnectClient(data.clientId, reason);
}

void LobbyPlayersHandler::Confirm(const char* action, const std::string& title,
                                  std::function<void()> onConfirm) {
    if (engine::Text* label = kickOrBanButtonText.Get()) label->text = action;
    if (engine::Button* button = kickOrBanButton.Get()) {
        // Kick and ban share this button, so the previous action has to be cleared first.
        // Otherwise, opening a kick for one player, cancelling, and then confirming a ban for
        // another would carry out both.
        button->onClick.Clear();
        button->onClick.Add(this, std::move(onConfirm));
    }
    if (engine::Text* heading = confirmKickTitleText.Get()) heading->text = title;
    if (View* panel = confirmKickPanel.Get()) panel->Show();
}

void LobbyPlayersHandler::ConfirmKickPlayer(const PlayerData& data) {
    // The record is captured by value, because it stays in the button until the next confirmation
    // replaces it.
    Confirm("KICK", "Kick " + data.playerName.ToString() + "?", [this, data] { KickPlayer(data); });
}

void LobbyPlayersHandler::KickPlayer(const PlayerData& data) {
    if (View* panel = confirmKickPanel.Get()) panel->Hide();
    Disconnect(data, kickMessage);
}

void LobbyPlayersHandler::ConfirmBanPlayer(const PlayerData& data) {
    Confirm("BAN", "Ban " + data.playerName.ToString() + "?", [this, data] { BanPlayer(data); });
}

void LobbyPlayersHandler::BanPlayer(const PlayerData& data) {
    if (!IsHost()) return;
    if (View* panel = confirmKickPanel.Get()) panel->Hide();
    // The ban is recorded before the disconnect, so it is already in place if the player tries to
    // come back at once.
    if (PlayerDataHandler* roster = playerDataHandler.Get()) roster->AddPlayerToBan(data);
    ImmediateBanDisconnect(data);
    if (engine::GameObject* button = banListButtonObject.Get()) button->SetActive(true);
    // The ban is in force by now. Without a row template only its entry in the ban list is left
    // out.
    if (playerBanListUITemplate.empty() || !app().HasTemplate(playerBanListUITemplate)) return;
    engine::GameObject& row =
        app().Instantiate(playerBanListUITemplate, {}, engine::Quaternion::identity(),
                          playerBanListContent ? &playerBanListContent->transform() : nullptr);
    SetLabel(Child(row, kNameChild), data.playerName.ToString());
    if (engine::GameObject* unban = Child(row, kUnbanChild))
        if (auto* button = unban->GetComponent<engine::Button>())
            button->onClick.Add(this, [this, data] {
                UnBanPlayer(data);
                PlayClick();
            });
    // The unban button holds a copy of the same record, so UnBanPlayer looks up exactly this id.
    bannedPlayerListDict[data.clientId] = engine::Ref<engine::GameObject>(row);
}

void LobbyPlayersHandler::UnBanPlayer(const PlayerData& data) {
    PlayerDataHandler* roster = playerDataHandler.Get();
    if (!roster || !IsHost()) return;
    roster->RemovePlayerFromBan(data);
    // Counted after the removal, so lifting the last ban gives 0 and hides the button that opens
    // the ban list.
    if (roster->getBannedPlayersCount() == 0)
        if (engine::GameObject* button = banListButtonObject.Get()) button->SetActive(false);
    auto it = bannedPlayerListDict.find(data.clientId);
    // A ban made without a row template has no entry here; the roster has already lifted it.
    if (it == bannedPlayerListDict.end()) return;
    if (engine::GameObject* row = it->second.Get()) app().Destroy(*row);
    bannedPlayerListDict.erase(it);
}

void LobbyPlayersHandler::ImmediateBanDisconnect(const PlayerData& data) {
    // Also called from the roster event on each peer that built the list; on a client the server
    // check in Disconnect makes it do nothing.
    Disconnect(data, banMessage);
}

// ---------------------------------------------------------------- opening and closing

void LobbyPlayersHandler::Update() {
    if (!app().input().GetKeyDown(engine::KeyCode::Tab)) return;
    // One press acts on one panel, tried in this order: map and mode editing, bans, then the
    // player list. With the ban panel open over the list, Tab closes the bans and leaves the list.
    // Only when none of the three is open can Tab open the list, and then only while playerTrackUI
    // is active.
    View* edit = mapsAndGameModeEditPanel.Get();
    View* bans = playerBanListPanel.Get();
    View* list = playerListPanel.Get();
    if (edit && edit->isOpen())
        edit->Hide();
    else if (bans && bans->isOpen())
        bans->Hide();
    else if (list && list->isOpen())
        list->Hide();
    else if (engine::GameObject* track = playerTrackUI.Get(); track && track->activeInHierarchy())
        OpenPlayerList();
}

void LobbyPlayersHandler::OpenPlayerList() {
    const PauseManager* pause = PauseManager::Instance().Get();
    const RewardsManager* rewards = RewardsManager::Instance().Get();
    // Checked before anything changes, so a refused opening leaves pausing and the local player as
    // they were.
    if ((pause && pause->isPaused) || (rewards && rewards->isSessionScreenActive)) return;
    isPlayerListWindowActive = true;
    // Pausing stays off while the list is open; ClosePlayerList turns it on again.
    if (PauseManager* p = PauseManager::Instance().Get()) p->AllowPausing = false;
    if (PlayerManager* local = PlayerManager::Local().Get()) local->StopActivity(true, false);
    if (View* list = playerListPanel.Get()) list->Show();
}

// Reverses what OpenPlayerList did to the flag, pausing and the local player. It also hides a
// confirmation still waiting, but not the list panel itself.
void LobbyPlayersHandler::ClosePlayerList() {
    isPlayerListWindowActive = false;
    if (PauseManager* pause = PauseManager::Instance().Get()) pause->AllowPausing = true;
    if (PlayerManager* local = PlayerManager::Local().Get()) local->StopActivity(false, false);
    if (View* panel = confirmKickPanel.Get()) panel->Hide();
}

// Force-hides all four panels and clears the flag. Unlike ClosePlayerList, its own steps do not
// touch AllowPausing or the local player's activity.
void LobbyPlayersHandler::HideListPanel() {
    isPlayerListWindowActive = false;
    HideNow(confirmKickPanel);
    HideNow(playerListPanel);
    HideNow(playerBanListPanel);
    HideNow(mapsAndGameModeEditPanel);
}
