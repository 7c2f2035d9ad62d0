#pragma once

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Shows the low- or the high-quality water object of a map according to the player's stored
// water-quality setting.
class OceanManager : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> lowQualityWater;
    engine::Ref<engine::GameObject> highQualityWater;

    // 1 shows the high-quality water; any other value the low-quality one.
    void LoadWater(int quality);

    void Start() override;
};
