#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "services/Advertising.h"

// The menu's banner advertisement: loaded once the advertising network is initialised, shown and
// hidden on request. The first instance registers.
class BannerAds : public engine::Behaviour {
public:
    static engine::Ref<BannerAds>& Instance();

    std::string _androidAdUnitId = "Banner_Android";
    std::string _iOSAdUnitId = "Banner_iOS";
    std::string _adUnitId;  // the placement used (none on desktop builds)
    services::BannerPosition _bannerPosition = services::BannerPosition::TopCenter;
    bool isBannerAdLoaded = false;
    engine::Event<> onBannerAdLoaded;

    void Awake() override;
    void Start() override;

    void LoadBanner();
    // Shows the loaded banner; nothing while none is loaded.
    void ShowBannerAd();
    // Hides the banner without destroying it.
    void HideBannerAd();
    // Whether the banner was last asked to show while loaded.
    bool isBannerShowing() const { return showing_; }

private:
    bool showing_ = false;
};
