#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

class PlayerManager;
class View;

// The own player's health. It is not networked: each peer keeps its own player's, shows it in the
// touch controls' health bar, flashes the hurt overlay on damage and reports the death to the match
// manager when it reaches 0. Switched off on remote copies.
class HealthManager : public engine::Behaviour {
public:
    engine::Ref<PlayerManager> playerManager;
    int32_t max_Health = 100;
    float ui_update_duration = 0.2f;  // seconds the bar takes to follow a change
    engine::Ref<engine::Slider> healthSlider;
    engine::Ref<engine::Text> healthSliderText;
    engine::Ref<View> damageHurtUIPanel;
    int32_t currentHealth = 0;
    bool isImmune = false;

    // No damage while immune; otherwise health drops by `amount` (not below 0), then OnDamage.
    void TakeDamage(int amount);
    // The damage step after any change of health: the death report at 0, the bar animation and the
    // hurt overlay.
    void OnDamage();
    // Shows the health bar unless immune.
    void EnableUI();
    void ForceUpdateUI();
    void ZeroHealth();

    void Start() override;

private:
    engine::Coroutine AnimateBar();
    void SetBarVisible(bool visible);
    void TakeTouchControlsUI();
};
