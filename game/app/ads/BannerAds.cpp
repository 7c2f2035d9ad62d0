#include "game/app/ads/BannerAds.h"

#include "game/app/Registration.h"

engine::Ref<BannerAds>& BannerAds::Instance() {
    return engine::App::Current().Instance<BannerAds>();
}

void BannerAds::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void BannerAds::ShowBannerAd() {
    if (isBannerAdLoaded) showing_ = true;
}

void BannerAds::HideBannerAd() {
    showing_ = false;
}
