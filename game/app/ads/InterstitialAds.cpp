/*
 * Loads a full-screen placement, decides on each occasion whether to show it, and loads again
 * after a completed show. The draw, isShownLastTime and notShownCounter together set the spacing.
 */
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
    AdPlacement::Load(app(), this, _adUnitId,
                      [](const std::string& placement, const std::string& kind, const std::string& message) {
                          return "Error loading Ad Unit: " + placement + " - " + kind + " - " + message;
                      });
}

void InterstitialAds::ShowAdRandom(int draw) {
    if (draw < 0) draw = app().random().Range(0, 2);
    if (draw == 0 && !isShownLastTime) {
        ShowAd();
        return;
    }
    // With the limit at 2, the occasion after a show counts 1 and is skipped even on draw 0; the
    // next shows on either draw, as 0 passes the test above and 1 raises the count to 2.
    ++notShownCounter;
    if (notShownCounter >= maxAdNotShownNumber) {
        ShowAd();
        return;
    }
    isShownLastTime = false;
}

void InterstitialAds::ShowAd() {
    // Updated before the network answers, so a failed show also restarts the spacing.
    isShownLastTime = true;
    notShownCounter = 0;
    AdPlacement::Show(app(), this, _adUnitId,
                      [this](const std::string&, services::AdShowCompletionState) { LoadAd(); });
}
