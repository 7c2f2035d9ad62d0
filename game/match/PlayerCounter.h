#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine
class LobbyPlayersHandler;

// Shows how many players are still in the current round (alive and not yet qualified).
class PlayerCounter : public engine::Behaviour {
public:
    static engine::Ref<PlayerCounter>& Instance();

    engine::Ref<engine::GameObject> counterUI;
    engine::Ref<engine::Text> counterText;
    engine::Ref<LobbyPlayersHandler> playerListHandler;

    // Hiding the counter also hides the player list panel.
    void CounterUIEnable(bool value);
    void UpdateUI();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
