#include "game/app/ads/InterstitialAds.h"

#include "engine/log/Log.h"
#include "game/app/Registration.h"
#include "game/app/ads/AdPlacement.h"

engine::Ref<InterstitialAds>& InterstitialAds::Instance() {
    return engine::App::Current().Instance<InterstitialAds>();
}

void InterstitialAds::Awake() {
    RegisterFirstInstance(*this);
}

void InterstitialAds::Start() {
    _adUnitId = AdPlacement::IdFor(app(), _androidAdUnitId, _iOSAdUnitId, _androidAdUnitId);
    AdPlacement::LoadWhenReady(app(), this, [this] { LoadAd(); });
}

void InterstitialAds::LoadAd() {
    services::Advertising* ads = AdsInitializer::Network(app());
    if (!ads) return;
    ads->Load(
        _adUnitId,
        services::AdLoadListener{
            {},
            [this](const std::string& placement, services::AdLoadError error, const std::string& message) {
                app().log().Info("Error loading Ad Unit: " + placement + " - " +
                                 std::string(services::AdLoadErrorName(error)) + " - " + message);
            }},
        this);
}

void InterstitialAds::ShowAdRandom(int draw) {
    if (draw < 0) draw = app().random().Range(0, 2);
    if (draw == 0 && !isShownLastTime) {
        ShowAd();
        return;
    }
    ++notShownCounter;
    if (notShownCounter >= maxAdNotShownNumber) {
        ShowAd();
        return;
    }
    isShownLastTime = false;
}

void InterstitialAds::ShowAd() {
    isShownLastTime = true;
    notShownCounter = 0;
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
            [this](const std::string&, services::AdShowCompletionState) { LoadAd(); }},
        this);
}
