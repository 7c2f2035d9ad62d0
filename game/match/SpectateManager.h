#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/camera/FreeLookCamera.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine
class PlayerDataHandler;
class View;

// Lets an eliminated or finished player watch the players still in the round through the
// spectator camera, switching between them with buttons (touch) or the mouse buttons. It fills the
// player object's spectating hand-off slots while it lives.
class SpectateManager : public engine::Behaviour {
public:
    static engine::Ref<SpectateManager>& Instance();

    engine::Ref<engine::FreeLookCamera> thirdPersonCamera;
    engine::Ref<engine::GameObject> currentPlayerTransform;  // the watched player's focus point
    int32_t currentIndex = 0;
    bool isSpectating = false;
    bool touchControls = false;
    engine::Ref<View> spectatePanel;
    engine::Ref<engine::Button> rightButton;
    engine::Ref<engine::Button> leftButton;
    engine::Ref<PlayerDataHandler> playerDataHandler;
    bool initialSetup = false;
    bool isNoActivePlayers = false;
    bool enableSpectate = false;

    void SpectateRandomPlayer();
    void SpectateLocalPlayer(engine::Transform& localPlayer);
    void TogglePlayerLeft();
    void TogglePlayerRight();
    void TurnOffSpectate();
    void WatchPlayer(uint64_t clientId);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowButtons(bool show);
    void Switch(bool right);
    void Follow(engine::GameObject& target);
};
