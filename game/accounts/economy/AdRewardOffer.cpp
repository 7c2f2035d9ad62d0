/*
 * Pays out a Quazel offer when the rewarded advertisement reports back, then shows the reward
 * panel. The button only asks for the advertisement; the payment comes through the onRewardAdShown
 * subscription, which is held while the component is enabled. OnEnable and Start both try to
 * subscribe, and listening_ keeps that to one subscription.
 */
#include "game/accounts/economy/AdRewardOffer.h"

#include "game/accounts/economy/CurrencyManager.h"
#include "game/app/GameConfiguration.h"
#include "game/app/ads/RewardedAds.h"
#include "game/app/audio/AudioManager.h"

void AdRewardOffer::Start() {
    if (auto* button = adWatchQuazelButton.Get())
        button->onClick.Add(this, [] {
            if (RewardedAds* ads = RewardedAds::Instance().Get()) ads->ShowAd();
        });
    GameConfiguration* config = GameConfiguration::Instance().Get();
    if (config && config->isSteamBuild())
        if (auto* offer = adWatchOffer.Get()) offer->SetActive(false);
    OnEnable();  // the placement may have registered after this component was enabled
}

void AdRewardOffer::OnEnable() {
    // A second subscription would pay twice for one advertisement.
    if (listening_) return;
    RewardedAds* ads = RewardedAds::Instance().Get();
    if (!ads) return;
    ads->onRewardAdShown.Add(this, [this] { OnRewardAdShown(); });
    listening_ = true;
}

void AdRewardOffer::OnDisable() {
    if (!listening_) return;
    listening_ = false;
    if (RewardedAds* ads = RewardedAds::Instance().Get()) ads->onRewardAdShown.RemoveAll(this);
}

void AdRewardOffer::OnRewardAdShown() {
    GrantQuazelOffer(0);
    if (AudioManager* sound = AudioManager::Instance().Get()) sound->ForcePlay("purchase_success");
}

void AdRewardOffer::GrantQuazelOffer(int index) {
    // With no offers configured, index 0 is already out of range and nothing is granted.
    if (index < 0 || static_cast<size_t>(index) >= quazelOffers.size()) return;
    const QuazelOffer& offer = quazelOffers[index];
    // The credit comes before the display and does not depend on which panel parts are present.
    if (CurrencyManager* wallet = CurrencyManager::Instance().Get())
        wallet->AddQuazels(offer.GetQuazelAmount());
    if (auto* text = rewardTitleText.Get()) text->text = "YOU RECEIVED";
    if (auto* image = quazelDisplayImage.Get()) image->texture = offer.GetQuazelSprite();
    if (auto* text = quazelAmountText.Get()) text->text = std::to_string(offer.GetQuazelAmount());
    if (auto* panel = rewardPanel.Get()) panel->Show();
}
