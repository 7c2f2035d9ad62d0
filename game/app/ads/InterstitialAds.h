#pragma once

#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

// The full-screen advertisement shown when a player leaves a match: on a fair draw, and at the
// latest on the second occasion after the last one shown, never twice in a row. The first instance
// registers.
class InterstitialAds : public engine::Behaviour {
public:
    static engine::Ref<InterstitialAds>& Instance();

    std::string _androidAdUnitId = "Interstitial_Android";
    std::string _iOSAdUnitId = "Interstitial_iOS";
    std::string _adUnitId;
    int32_t notShownCounter = 0;
    int32_t maxAdNotShownNumber = 2;
    bool isShownLastTime = false;

    void Awake() override;
    void Start() override;

    void LoadAd();
    // One leave-the-match occasion; `draw` is 0 or 1 (drawn uniformly when negative).
    void ShowAdRandom(int draw = -1);
    void ShowAd();
};
