#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Color.h"
#include "net/NetworkBehaviour.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine
class PlayerDataHandler;
struct PlayerData;
namespace net {
class NetworkManager;
}

// The lobby's ready-up board: each player toggles a ready flag (button or key), the board lists
// every player with a ready colour and counts the ready ones, and the host runs the scene's
// countdown while enough players are ready; when it ends the host starts the match. Everything
// travels through the roster and the countdown.
class LobbyReadyManager : public net::NetworkBehaviour {
public:
    struct PlayerReadyStatus {
        bool status = false;
        engine::Ref<engine::Image> readyUIImage;
        engine::Ref<engine::Text> playerName;
        engine::Ref<engine::GameObject> nameObject;
    };

    static engine::Ref<LobbyReadyManager>& Instance();

    engine::Ref<engine::GameObject> gridContainer;  // parent of the ready rows
    engine::Ref<engine::Text> playersReadyCount;
    std::string playerReadyUI;  // row template: an image with a text label as its first child
    engine::Ref<engine::Text> pressGuideText;
    engine::Color readyColor = engine::Color(0, 1, 0);
    engine::Color notReadyColor = engine::Color(1, 1, 1);
    std::string readySprite;
    std::string notReadySprite;
    float matchBeginPlayerPercentage = 0.6f;
    int maxStartTimeDuration = 20;
    int minStartTimeDuration = 6;
    float readyToggleTimeThreshold = 1;
    float readyToggleTimer = 0;
    bool isTimerOver = false;
    bool canPressReady = false;
    std::map<uint64_t, PlayerReadyStatus> clientReadyStatus;
    int readyPlayersCount = 0;
    engine::Ref<engine::Button> readyButton;
    engine::Ref<engine::Text> readyButtonText;
    engine::Ref<PlayerDataHandler> playerDataHandler;
    engine::Ref<net::NetworkManager> networkManager;

    void ToggleReadyStatus();
    void UpdateReadyGuideText(engine::KeyCode keyCode);
    void OnPlayerAdded(const PlayerData& data);
    void OnPlayerDataChanged(const PlayerData& data);
    void OnPlayerRemoved(const PlayerData& data);
    void OnTimerOver();
    void UpdateUI();
    void OnLocalPlayerStatusChange(bool isReady);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ReportPresence();
};
