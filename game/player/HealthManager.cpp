/*
 * Holds the health number and drives its display. TakeDamage and ZeroHealth change currentHealth
 * and then both go through OnDamage, which reports a death, starts the bar animation and opens the
 * hurt overlay. The widgets are borrowed from the touch controls and tested at each use, so health
 * works without them.
 */
#include "game/player/HealthManager.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"
#include "game/match/LobbyManager.h"
#include "game/match/MapManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/player/PlayerManager.h"
#include "game/settings/TouchControls.h"

void HealthManager::Start() {
    // Remote copies keep no health of their own player (and must not reset the shared bar).
    if (playerManager && !playerManager->isLocal) return;
    // Must come before the bar's maximum and first value are set, as it supplies the slider they
    // are written to.
    TakeTouchControlsUI();
    // Nobody is hurt in the lobby, nor on a map that makes its players immune.
    const MapManager* map = MapManager::Instance().Get();
    // Immunity is only ever added here: a flag already set stays set whatever the map says.
    isImmune = isImmune || LobbyManager::Instance().Get() || (map && map->isPlayerImmune());
    currentHealth = max_Health;
    if (healthSlider) healthSlider->SetMaxValue(float(max_Health));
    ForceUpdateUI();
}

void HealthManager::TakeDamage(int amount) {
    if (isImmune) return;
    // The floor makes 30 minus 45 come out as 0, the exact value OnDamage tests for death.
    currentHealth = std::max(0, currentHealth - amount);
    OnDamage();
}

void HealthManager::OnDamage() {
    if (currentHealth == 0) {
        SetBarVisible(false);
        // The player manager's isDead keeps a second report from killing twice.
        if (PlayerManager* player = playerManager.Get(); player && !player->isDead) {
            if (NetworkGameManager* game = NetworkGameManager::Instance().Get())
                game->KillPlayer(player->OwnerClientId());
        }
    }
    StartCoroutine(AnimateBar());
    if (View* hurt = damageHurtUIPanel.Get()) {
        engine::Ref<View> panel(*hurt);
        // The callback is set before Show so that it is in place when the overlay opens. It holds
        // a Ref and tests it, because the view may be gone by then; assigning replaces the
        // previous callback, so repeated damage does not stack them.
        hurt->onOpen = [panel] {
            if (panel) panel->Hide();
        };
        hurt->Show();
    }
}

// Each damage runs its own animation; several may overlap and all end on the current health.
engine::Coroutine HealthManager::AnimateBar() {
    float elapsed = 0;
    while (elapsed < ui_update_duration) {
        elapsed += app().time().deltaTime;
        if (engine::Slider* slider = healthSlider.Get()) {
            const float value = slider->value();
            const float fraction =
                engine::Mathf::Clamp01(ui_update_duration > 0 ? elapsed / ui_update_duration : 1.0f);
            // Each frame moves from the bar's present value by a growing share of the gap: from
            // 100 to 60 over 0.2 seconds, two 0.1 second frames give 80, then 60. Reading
            // currentHealth afresh lets a running animation follow later damage.
            slider->SetValue(value + (float(currentHealth) - value) * fraction);
            if (engine::Text* number = healthSliderText.Get())
                number->text = std::to_string(int(slider->value()));
        }
        co_await engine::NextFrame();
    }
    // Sets the exact end value, and is the only update when the duration is 0 and the loop never
    // runs.
    ForceUpdateUI();
}

void HealthManager::EnableUI() {
    if (!isImmune) SetBarVisible(true);
}

void HealthManager::ForceUpdateUI() {
    if (healthSlider) healthSlider->SetValue(float(currentHealth));
    if (healthSliderText) healthSliderText->text = std::to_string(currentHealth);
}

// Does not look at isImmune, so it reports the death of an immune player too.
void HealthManager::ZeroHealth() {
    currentHealth = 0;
    OnDamage();
}

void HealthManager::SetBarVisible(bool visible) {
    if (healthSlider) healthSlider->gameObject().SetActive(visible);
}

void HealthManager::TakeTouchControlsUI() {
    TouchControls* touch = TouchControls::Instance().Get();
    if (!touch) return;
    healthSlider = touch->healthSlider;
    healthSliderText = touch->healthSliderText;
    damageHurtUIPanel = touch->damageHurtUI;
}
