#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

// The rewarded advertisement: shown on request; a viewing watched to the end loads the next one and
// raises onRewardAdShown (a skipped one grants nothing). The first instance registers.
class RewardedAds : public engine::Behaviour {
public:
    static engine::Ref<RewardedAds>& Instance();

    std::string _androidAdUnitId = "Rewarded_Android";
    std::string _iOSAdUnitId = "Rewarded_iOS";
    std::string _adUnitId;  // none on desktop builds
    engine::Event<> onRewardAdShown;

    void Awake() override;
    void Start() override;

    void LoadAd();
    void ShowAd();
};
