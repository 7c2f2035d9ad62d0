#pragma once

#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"

// One Quazel offer of the shop's currency panel.
class QuazelOffer {
public:
    std::string quazelSprite;
    int quazelAmount = 0;
    const std::string& GetQuazelSprite() const { return quazelSprite; }
    int GetQuazelAmount() const { return quazelAmount; }
};

// Gives Quazels for a rewarded advertisement watched to the end (offer 0) and announces the reward.
class AdRewardOffer : public engine::Behaviour {
public:
    std::vector<QuazelOffer> quazelOffers;  // entry 0: the rewarded-advertisement reward
    engine::Ref<engine::Button> adWatchQuazelButton;
    engine::Ref<engine::GameObject> adWatchOffer;
    engine::Ref<View> rewardPanel;
    engine::Ref<engine::Text> rewardTitleText;
    engine::Ref<engine::RawImage> quazelDisplayImage;
    engine::Ref<engine::Text> quazelAmountText;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnRewardAdShown();
    void GrantQuazelOffer(int index);

private:
    bool listening_ = false;
};
