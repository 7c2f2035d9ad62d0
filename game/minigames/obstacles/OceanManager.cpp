#include "game/minigames/obstacles/OceanManager.h"

#include "engine/App.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/settings/LocalPreferences.h"

void OceanManager::Start() {
    const auto& key = LocalPreferences::WATER_QUALITY_KEY;
    LoadWater(app().prefs().GetInt(key.key, 0));
}

void OceanManager::LoadWater(int quality) {
    const bool high = quality == 1;
    if (engine::GameObject* low = lowQualityWater.Get()) low->SetActive(!high);
    if (engine::GameObject* water = highQualityWater.Get()) water->SetActive(high);
}
