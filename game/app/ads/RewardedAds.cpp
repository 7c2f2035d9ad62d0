#include "game/app/ads/RewardedAds.h"

#include "engine/log/Log.h"
#include "game/app/Registration.h"
#include "game/app/ads/AdPlacement.h"

engine::Ref<RewardedAds>& RewardedAds::Instance() {
    return engine::App::Current().Instance<RewardedAds>();
}

void RewardedAds::Awake() {
    RegisterFirstInstance(*this);
}

void RewardedAds::Start() {
    _adUnitId = AdPlacement::IdFor(app(), _androidAdUnitId, _iOSAdUnitId, _adUnitId);
    AdPlacement::LoadWhenReady(app(), this, [this] { LoadAd(); });
}

void RewardedAds::LoadAd() {
    services::Advertising* ads = AdsInitializer::Network(app());
    if (!ads) return;
    ads->Load(
        _adUnitId,
        services::AdLoadListener{
            {},
            [this](const std::string& placement, services::AdLoadError error, const std::string& message) {
                app().log().Info("Error loading Ad Unit " + placement + ": " +
                                 std::string(services::AdLoadErrorName(error)) + " - " + message);
            }},
        this);
}

void RewardedAds::ShowAd() {
    services::Advertising* ads = AdsInitializer::Network(app());
    if (!ads) return;
    ads->Show(
        _adUnitId,
        services::AdShowListener{
            {},
            {},
            [this](const std::string& placement, services::AdShowError error, const std::string& message) {
                app().log().Info("Error showing Ad Unit " + placement + ": " +
                                 std::string(services::AdShowErrorName(error)) + " - " + message);
            },
            [this](const std::string& placement, services::AdShowCompletionState state) {
                if (placement != _adUnitId || state != services::AdShowCompletionState::Completed) return;
                LoadAd();
                onRewardAdShown.Raise();
            }},
        this);
}
