#pragma once

#include <optional>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

class GraphicsSettingsManager;

// Shows the low- or the high-quality water object of a map according to the player's stored
// water-quality setting, and follows the setting while the graphics settings are applied.
class OceanManager : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> lowQualityWater;
    engine::Ref<engine::GameObject> highQualityWater;

    // 1 shows the high-quality water; any other value the low-quality one.
    void LoadWater(int quality);

    void Start() override;
    void OnDestroy() override;

private:
    engine::Ref<GraphicsSettingsManager> settings_;  // the graphics settings listened to
    std::optional<engine::SubscriptionId> qualitySubscription_;
};
