#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

// The menu's banner advertisement. The first instance registers. No advertising back end is
// connected, so no banner loads; the shown/hidden request is kept for the menu's logic.
class BannerAds : public engine::Behaviour {
public:
    static engine::Ref<BannerAds>& Instance();

    bool isBannerAdLoaded = false;
    engine::Event<> onBannerAdLoaded;

    void Awake() override;

    // Shows the loaded banner; nothing while none is loaded.
    void ShowBannerAd();
    // Hides the banner without destroying it.
    void HideBannerAd();
    // Whether the banner was last asked to show.
    bool isBannerShowing() const { return showing_; }

private:
    bool showing_ = false;
};
