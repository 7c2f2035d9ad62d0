/*
 * Keeps a rewarded placement loaded and turns a completed viewing into onRewardAdShown. Start
 * requests the first load when the network is ready, and each later one follows a completed
 * viewing.
 */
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
    // Off Android and iPhone the field falls back to its own value, so it stays empty unless set
    // beforehand.
    _adUnitId = AdPlacement::IdFor(app(), _androidAdUnitId, _iOSAdUnitId, _adUnitId);
    AdPlacement::LoadWhenReady(app(), this, [this] { LoadAd(); });
}

void RewardedAds::LoadAd() {
    AdPlacement::Load(app(), this, _adUnitId,
                      [](const std::string& placement, const std::string& kind, const std::string& message) {
                          return "Error loading Ad Unit " + placement + ": " + kind + " - " + message;
                      });
}

void RewardedAds::ShowAd() {
    AdPlacement::Show(app(), this, _adUnitId,
                      [this](const std::string& placement, services::AdShowCompletionState state) {
                          // A skipped or unknown ending grants nothing and loads nothing new.
                          if (placement != _adUnitId || state != services::AdShowCompletionState::Completed)
                              return;
                          // The next load is requested before the event, so it is already under
                          // way when subscribers run and perhaps call ShowAd again.
                          LoadAd();
                          onRewardAdShown.Raise();
                      });
}
