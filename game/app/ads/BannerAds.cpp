/*
 * Loads the banner once the network is ready and then shows or hides it on request. The load
 * callback sets isBannerAdLoaded, which gates showing, while showing_ records the last accepted
 * request rather than an answer from the network.
 */
#include "game/app/ads/BannerAds.h"

#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ads/AdPlacement.h"

engine::Ref<BannerAds>& BannerAds::Instance() {
    return engine::App::Current().Instance<BannerAds>();
}

void BannerAds::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void BannerAds::Start() {
    // On other platforms the fallback is the field itself, so a value set beforehand is kept.
    _adUnitId = AdPlacement::IdFor(app(), _androidAdUnitId, _iOSAdUnitId, _adUnitId);
    if (services::Advertising* ads = AdsInitializer::Network(app())) ads->SetBannerPosition(_bannerPosition);
    AdPlacement::LoadWhenReady(app(), this, [this] { LoadBanner(); });
}

void BannerAds::LoadBanner() {
    services::Advertising* ads = AdsInitializer::Network(app());
    if (!ads) return;
    ads->LoadBanner(_adUnitId,
                    services::BannerLoadListener{
                        [this] {
                            Utils::DebugLog("Banner loaded");
                            // Set before the event is raised, so a subscriber that calls
                            // ShowBannerAd at once gets past its check.
                            isBannerAdLoaded = true;
                            onBannerAdLoaded.Raise();
                        },
                        [](const std::string& message) { Utils::DebugLog("Banner Error: " + message); }},
                    this);
}

void BannerAds::ShowBannerAd() {
    if (!isBannerAdLoaded) return;
    showing_ = true;
    if (services::Advertising* ads = AdsInitializer::Network(app())) ads->ShowBanner(_adUnitId, {}, this);
}

void BannerAds::HideBannerAd() {
    // isBannerAdLoaded stays true, so a later show needs no new load.
    showing_ = false;
    if (services::Advertising* ads = AdsInitializer::Network(app())) ads->HideBanner(false);
}
