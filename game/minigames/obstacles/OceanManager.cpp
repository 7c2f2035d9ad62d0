/*
 * Shows one of two water objects according to the quality setting, first from the saved preference
 * and then on each change event.
 */
#include "game/minigames/obstacles/OceanManager.h"

#include "engine/App.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/settings/GraphicsSettingsManager.h"
#include "game/settings/LocalPreferences.h"

void OceanManager::Start() {
    // Applied before the settings manager is looked up, so a scene without one still gets the
    // saved choice, or 0 if none was saved.
    LoadWater(app().prefs().GetInt(LocalPreferences::WATER_QUALITY_KEY.key, 0));
    GraphicsSettingsManager* settings = GraphicsSettingsManager::Instance().Get();
    if (!settings) return;
    settings_ = engine::Ref<GraphicsSettingsManager>(*settings);
    qualitySubscription_ =
        settings->onWaterQualityChanged.Add(this, [this](int quality) { LoadWater(quality); });
}

void OceanManager::OnDestroy() {
    if (qualitySubscription_)
        if (GraphicsSettingsManager* settings = settings_.Get())
            settings->onWaterQualityChanged.Remove(*qualitySubscription_);
    qualitySubscription_.reset();
}

void OceanManager::LoadWater(int quality) {
    // Only 1 selects the high quality water; any other value, such as 0 or 2, falls back to the
    // low one.
    const bool high = quality == 1;
    if (engine::GameObject* low = lowQualityWater.Get()) low->SetActive(!high);
    if (engine::GameObject* water = highQualityWater.Get()) water->SetActive(high);
}
