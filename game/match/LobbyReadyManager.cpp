/*
 * Keeps one row per lobby player in clientReadyStatus and turns the players' ready flags into a
 * countdown that starts the match. A press of the button or key flips the local player's flag in
 * the roster; roster events reach the OnPlayer handlers, which refresh the rows and call UpdateUI.
 * UpdateUI recounts on each peer, but just the server starts or interrupts the timer, whose end
 * leads through OnTimerOver to the lobby's StartGame. Start caches the roster and makes the
 * subscriptions that OnDestroy takes back.
 */
#include "game/match/LobbyReadyManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/DiscordController.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/audio/AudioManager.h"
#include "game/match/ConnectionManager.h"
#include "game/match/LobbyManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/ReadyRule.h"
#include "game/match/TimerHandler.h"
#include "game/matchmaking/ChatManager.h"
#include "game/player/PlayerManager.h"
#include "game/settings/TouchControls.h"
#include "net/NetworkManager.h"

engine::Ref<LobbyReadyManager>& LobbyReadyManager::Instance() {
    return engine::App::Current().Instance<LobbyReadyManager>();
}

void LobbyReadyManager::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void LobbyReadyManager::OnDestroy() {
    if (PlayerDataHandler* roster = playerDataHandler.Get()) {
        roster->onPlayerDataAdded.RemoveAll(this);
        roster->onPlayerDataChanged.RemoveAll(this);
        roster->onPlayerDataRemoved.RemoveAll(this);
    }
    // The countdown and the ready button belong to this scene, but may outlive this component by a
    // frame: no handler of it may run after it is gone.
    if (TimerHandler* timer = TimerHandler::Instance().Get()) timer->onTimerOver.RemoveAll(this);
    if (engine::Button* button = readyButton.Get()) button->onClick.RemoveAll(this);
    engine::Ref<LobbyReadyManager>& instance = app().Instance<LobbyReadyManager>();
    // Registration is first-wins, so a duplicate may be the one going away; it must not clear the
    // slot of the registered instance.
    if (instance.Get() == this) instance = {};
}

// Wires the board in a fixed order: caches and subscriptions first, then the button and its label,
// then the rows. The rows come last because adding the local player's row already updates the
// button, label and guide through OnLocalPlayerStatusChange.
void LobbyReadyManager::Start() {
    playerDataHandler = PlayerDataHandler::Instance();
    networkManager = engine::Ref<net::NetworkManager>(GetNetworkManager());
    PlayerDataHandler* roster = playerDataHandler.Get();
    if (roster) {
        roster->onPlayerDataChanged.Add(this, [this](const PlayerData& d) { OnPlayerDataChanged(d); });
        roster->onPlayerDataRemoved.Add(this, [this](const PlayerData& d) { OnPlayerRemoved(d); });
    }
    // A client's timer may also run out, but the match is started by the server alone, so clients
    // do not subscribe.
    if (IsServer())
        if (TimerHandler* timer = TimerHandler::Instance().Get())
            timer->onTimerOver.Add(this, [this] { OnTimerOver(); });
    // Without touch controls the reference keeps whatever the scene assigned.
    if (TouchControls* touch = TouchControls::Instance().Get()) readyButton = touch->readyButton;
    if (engine::Button* button = readyButton.Get()) {
        // The label is expected on the button's first child; a button without children still
        // toggles but shows no READY or UN-READY text.
        if (engine::Transform* label =
                button->transform().childCount() > 0 ? button->transform().GetChild(0) : nullptr)
            readyButtonText = engine::Ref<engine::Text>(label->gameObject().GetComponent<engine::Text>());
        button->onClick.Add(this, [this] { ToggleReadyStatus(); });
    }
    if (engine::Text* guide = pressGuideText.Get()) guide->gameObject().SetActive(!Utils::isTouchControls());
    UpdateReadyGuideText(Utils::readyKeyCode());
    if (roster) {
        // Players already in the roster raise no added event for this board, so their rows are
        // built by hand. The subscription follows the loop, and OnPlayerAdded ignores an id it
        // already has.
        for (uint64_t id : roster->GetAllPlayerIdsList()) OnPlayerAdded(roster->GetPlayerData(id));
        roster->onPlayerDataAdded.Add(this, [this](const PlayerData& d) { OnPlayerAdded(d); });
    }
    ReportPresence();
}

void LobbyReadyManager::UpdateReadyGuideText(engine::KeyCode keyCode) {
    if (engine::Text* guide = pressGuideText.Get())
        guide->text =
            "Press <color=yellow>" + engine::KeyCodeName(keyCode) + "</color> to <color=green>Ready</color>";
}

// Creates the row, fills it through OnPlayerDataChanged and, for the local player, sets up the
// button. A repeated id adds no second row and just refreshes the presence.
void LobbyReadyManager::OnPlayerAdded(const PlayerData& data) {
    if (!clientReadyStatus.count(data.clientId)) {
        PlayerReadyStatus row;
        // With no template the row keeps empty references. It still counts towards the ready
        // total, because UpdateUI reads the status flag and not the image.
        if (!playerReadyUI.empty() && app().HasTemplate(playerReadyUI)) {
            engine::GameObject& object =
                app().Instantiate(playerReadyUI, {}, engine::Quaternion::identity(),
                                  gridContainer ? &gridContainer->transform() : nullptr);
            row.nameObject = engine::Ref<engine::GameObject>(object);
            row.readyUIImage = engine::Ref<engine::Image>(object.GetComponent<engine::Image>());
            if (object.transform().childCount() > 0)
                row.playerName = engine::Ref<engine::Text>(
                    object.transform().GetChild(0)->gameObject().GetComponent<engine::Text>());
        }
        PlayerDataHandler* roster = playerDataHandler.Get();
        row.status = roster && roster->isPlayerDataExists(data.clientId)
                         ? roster->GetPlayerData(data.clientId).isReadyInLobby
                         : data.isReadyInLobby;
        clientReadyStatus[data.clientId] = row;
        // The row has to be in the map first, since OnPlayerDataChanged looks it up by id and
        // returns when it finds nothing. This call also runs UpdateUI, so the countdown check
        // below sees the timer after the newcomer has been counted.
        OnPlayerDataChanged(data);
        if (networkManager && data.clientId == networkManager->LocalClientId())
            OnLocalPlayerStatusChange(data.isReadyInLobby);
        // A late joiner counts down the remaining whole seconds of a countdown that goes on.
        if (IsServer())
            if (TimerHandler* timer = TimerHandler::Instance().Get(); timer && timer->isTimerStarted) {
                net::RpcParams params;
                // Addressed to the newcomer alone; the peers already counting are left as they
                // are.
                params.Send.TargetClientIds = {data.clientId};
                timer->StartTimerForSpecifiedPlayer(timer->remainingTime, params);
            }
    }
    ReportPresence();
}

// Copies the flag, colour and name into the row and recounts. Changes for an id without a row are
// dropped, which covers events that arrive before OnPlayerAdded or after OnPlayerRemoved.
void LobbyReadyManager::OnPlayerDataChanged(const PlayerData& data) {
    auto it = clientReadyStatus.find(data.clientId);
    if (it == clientReadyStatus.end()) return;
    PlayerReadyStatus& row = it->second;
    row.status = data.isReadyInLobby;
    if (engine::Image* image = row.readyUIImage.Get()) image->color = row.status ? readyColor : notReadyColor;
    if (engine::Text* name = row.playerName.Get()) name->text = data.playerName.ToString();
    UpdateUI();
}

void LobbyReadyManager::OnPlayerRemoved(const PlayerData& data) {
    auto it = clientReadyStatus.find(data.clientId);
    if (it != clientReadyStatus.end()) {
        // The row object is destroyed before the map entry that holds its reference is erased.
        if (engine::GameObject* object = it->second.nameObject.Get()) app().Destroy(*object);
        clientReadyStatus.erase(it);
        // A departure can change both the ready count and the number needed, so the countdown has
        // to be judged again.
        UpdateUI();
    }
    ReportPresence();
}

void LobbyReadyManager::OnTimerOver() {
    if (LobbyManager* lobby = LobbyManager::Instance().Get()) lobby->StartGame();
}

// Recounts from scratch instead of adjusting a running total, so repeated or out-of-order events
// cannot make the count drift. Ready flags come from the rows, while the player total comes from
// the roster.
void LobbyReadyManager::UpdateUI() {
    readyPlayersCount = 0;
    for (const auto& [id, row] : clientReadyStatus)
        if (row.status) ++readyPlayersCount;
    PlayerDataHandler* roster = playerDataHandler.Get();
    const int n = roster ? roster->GetAllPlayerCount() : 0;
    const int needed = ReadyRule::PlayersNeeded(matchBeginPlayerPercentage, n);
    if (IsServer()) {
        if (TimerHandler* timer = TimerHandler::Instance().Get()) {
            // A lone player never gets a countdown, however ready. With 4 players and 3 needed, a
            // drop from 3 ready to 2 interrupts a running countdown, and the next change back to 3
            // starts a new one.
            if (readyPlayersCount < needed || n < 2) {
                timer->InterruptTimer();
            } else if (!timer->isTimerStarted) {
                // The isTimerStarted test above keeps a running countdown from restarting each
                // time one more player gets ready. Without a connection manager the current player
                // count stands in for the capacity.
                const ConnectionManager* connection = ConnectionManager::Instance().Get();
                const int maxPlayers = connection ? connection->maxPlayers : n;
                timer->StartTimer(
                    ReadyRule::CountdownSeconds(maxStartTimeDuration, minStartTimeDuration, n, maxPlayers),
                    false, false, false);
            }
        }
    }
    if (engine::Text* label = playersReadyCount.Get())
        label->text = std::to_string(readyPlayersCount) + " / " + std::to_string(n) +
                      "\n<color=green>PLAYERS READY</color>";
}

// Shared by the button's click and the key in Update. It edits a copy of the local record and
// hands it back through UpdatePlayerData; with no roster, network manager or own record it changes
// nothing beyond the click sound.
void LobbyReadyManager::ToggleReadyStatus() {
    if (AudioManager* audio = AudioManager::Instance().Get()) audio->PlayButtonClickSound();
    PlayerDataHandler* roster = playerDataHandler.Get();
    if (!roster || !networkManager) return;
    const uint64_t own = networkManager->LocalClientId();
    if (!roster->isPlayerDataExists(own)) return;
    PlayerData data = roster->GetPlayerData(own);
    data.isReadyInLobby = !data.isReadyInLobby;
    roster->UpdatePlayerData(data);
    // The button is updated here directly, because OnPlayerDataChanged touches the row and the
    // counts but not the button.
    OnLocalPlayerStatusChange(data.isReadyInLobby);
}

// Shows the action the next press will take, not the current state: a ready player sees UN-READY
// and notReadySprite. It also locks button and key until Update has run the toggle timer down.
void LobbyReadyManager::OnLocalPlayerStatusChange(bool isReady) {
    engine::Image* face = readyButton ? readyButton->gameObject().GetComponent<engine::Image>() : nullptr;
    if (engine::Text* guide = pressGuideText.Get())
        guide->gameObject().SetActive(!isReady && !Utils::isTouchControls());
    if (engine::Text* label = readyButtonText.Get()) label->text = isReady ? "UN-READY" : "READY";
    if (face) face->sprite = isReady ? notReadySprite : readySprite;
    isTimerOver = false;
    canPressReady = false;
    // The threshold must be above zero. Update unlocks the toggle only while counting down from a
    // positive timer, so a value of 0 would leave the button disabled.
    readyToggleTimer = readyToggleTimeThreshold;
    if (engine::Button* button = readyButton.Get()) button->interactable = false;
}

void LobbyReadyManager::Update() {
    // The key obeys the same lock as the button through canPressReady, and additionally needs a
    // local player object to exist.
    if (app().input().GetKeyDown(Utils::readyKeyCode()) && canPressReady && PlayerManager::Local().Get()) {
        // A key typed into the chat is text, not a toggle.
        const ChatManager* chat = ChatManager::Instance().Get();
        if (!(chat && chat->isTypingInChat())) ToggleReadyStatus();
    }
    if (readyToggleTimer > 0) {
        readyToggleTimer -= app().time().deltaTime;
        // Runs once per lock: with a threshold of 1 and frames of 0.25 seconds, the fourth frame
        // reaches 0 and unlocks. isTimerOver then stays set until the next toggle clears it.
        if (readyToggleTimer <= 0 && !isTimerOver) {
            isTimerOver = true;
            if (engine::Button* button = readyButton.Get()) {
                button->gameObject().SetActive(true);
                button->interactable = true;
            }
            canPressReady = true;
        }
    }
}

void LobbyReadyManager::ReportPresence() {
    DiscordController* presence = DiscordController::Instance().Get();
    const NetworkGameManager* match = NetworkGameManager::Instance().Get();
    if (!presence) return;
    // An empty lobby name is reported while there is no match manager or current lobby.
    presence->ChangeActivity(DiscordController::PLAYER_STATES::In_Lobby, "",
                             match && match->currentLobby ? match->currentLobby->name : "");
}
