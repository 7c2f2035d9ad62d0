/*
 * Runs the game's banner, interstitial and rewarded components against the simulated network, in a
 * client App stepped by hand. AdsWorld signs a guest in, starts the network and wires a reward
 * offer to a hidden panel. The tests then check what a viewing pays, how interstitials alternate,
 * and which placements load on a phone and on desktop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/Application.h"
#include "engine/ui/CanvasGroup.h"
#include "game/accounts/economy/AdRewardOffer.h"
#include "game/accounts/economy/CurrencyManager.h"
#include "game/app/ads/AdsInitializer.h"
#include "game/app/ads/BannerAds.h"
#include "game/app/ads/InterstitialAds.h"
#include "game/app/ads/RewardedAds.h"
#include "services/simulated/SimulatedAdvertising.h"
#include "tests/accounts/AccountsWorld.h"

namespace {

using accountstest::ClientWorld;

// The 0.1 s delay is about five App steps of 0.02 s, so each initialisation, load or show ends
// soon after it starts.
services::ServicesOptions SimulatedAds(services::AdShowCompletionState completion) {
    services::ServicesOptions options;
    options.makeAdvertising = [completion](engine::App& app) {
        return std::unique_ptr<services::Advertising>(std::make_unique<services::SimulatedAdvertising>(
            app, services::SimulatedAdvertisingOptions{.delaySeconds = 0.1f, .completion = completion}));
    };
    return options;
}

// A phone client with the simulated advertising network, a signed-in player's wallet and the
// rewarded offer (25 Quazels).
struct AdsWorld : ClientWorld {
    services::SimulatedAdvertising* network = nullptr;
    DatabaseHandler* records = nullptr;
    RewardedAds* rewarded = nullptr;
    View* rewardPanel = nullptr;

    explicit AdsWorld(services::AdShowCompletionState completion = services::AdShowCompletionState::Completed)
        : ClientWorld(SimulatedAds(completion)) {
        // The cast holds because SimulatedAds made the service.
        network = static_cast<services::SimulatedAdvertising*>(&services().Ads());
        // Set before the ad components are added, since their unit ids depend on the platform.
        app.application().platform = engine::RuntimePlatform::Android;
        records = &SignedInRecords();
        engine::GameObject& start = app.CreateGameObject("Ads");
        // Inactive while the game id is written, so the initialiser becomes active with the id in
        // place.
        start.SetActive(false);
        start.AddComponent<AdsInitializer>()._androidGameId = "game";
        start.SetActive(true);
        engine::GameObject& menu = app.CreateGameObject("Menu");
        rewarded = &menu.AddComponent<RewardedAds>();
        menu.AddComponent<CurrencyManager>();
        auto& offer = menu.AddComponent<AdRewardOffer>();
        offer.quazelOffers = {QuazelOffer{"pile", 25}};
        engine::GameObject& panel = app.CreateGameObject("RewardPanel");
        panel.AddComponent<engine::CanvasGroup>();
        app.CreateGameObject("Content", &panel.transform());
        rewardPanel = &panel.AddComponent<View>();
        // Starts hidden, so an active panel later means that the offer opened it.
        panel.SetActive(false);
        offer.rewardPanel = engine::Ref<View>(*rewardPanel);
        Step();
    }
};

// Both endings go through the same steps in a fresh world, so the completion state alone accounts
// for the different results.
TEST(Ads, ACompletedRewardedViewingGrantsTheOfferOnceAndASkippedOneNothing) {
    for (auto completion :
         {services::AdShowCompletionState::Completed, services::AdShowCompletionState::Skipped}) {
        AdsWorld world(completion);
        EXPECT_EQ(world.rewarded->_adUnitId, "Rewarded_Android");
        int shown = 0;
        world.rewarded->onRewardAdShown.Add([&] { ++shown; });
        // The condition never holds, so this steps the App for the whole 0.5 s of real time and
        // its false result is expected. Initialisation and the load that follows need 0.1 s of App
        // time each.
        accountstest::StepUntil(
            world.app, [] { return false; }, 0.5);  // the network initialises and loads
        world.rewarded->ShowAd();
        // Time for the show to end and its result to reach the wallet.
        accountstest::StepUntil(
            world.app, [] { return false; }, 0.5);
        const bool completed = completion == services::AdShowCompletionState::Completed;
        EXPECT_EQ(shown, completed ? 1 : 0);
        // The wallet starts at 100: a completed viewing adds the offer's 25 to make 125, and a
        // skipped one leaves 100.
        EXPECT_EQ(world.records->currencyObject.Quazels, completed ? 125 : 100);
        EXPECT_EQ(world.rewardPanel->gameObject().activeSelf(), completed);
    }
}

TEST(Ads, LeavingMatchesAlternatesShowsAndSkipsFromTheFirstShow) {
    AdsWorld world;
    InterstitialAds& ads = world.app.CreateGameObject("Interstitial").AddComponent<InterstitialAds>();
    std::string shown;
    // The draw counts only until the first show. At first 1 skips and 0 shows; after that the same
    // 0 skips, because the last call showed, and the final 1 shows, because the last call skipped.
    for (int draw : {1, 0, 0, 1}) {
        ads.ShowAdRandom(draw);
        shown += ads.isShownLastTime ? "show " : "skip ";  // a skip always clears the flag
    }
    EXPECT_EQ(shown, "skip show skip show ");
}

TEST(Ads, PlacementsLoadOnceTheNetworkIsReadyAndDesktopHasNoBannerOrRewardedId) {
    AdsWorld world;
    // Only one frame of 0.02 s has run since the initialiser was added, so the network is still
    // starting and the banner has to wait for it before loading.
    engine::GameObject& late = world.app.CreateGameObject("Banner");
    BannerAds& banner = late.AddComponent<BannerAds>();
    banner.ShowBannerAd();  // before it loaded: nothing, and nothing later unless asked again
    ASSERT_TRUE(world.StepUntil([&] { return banner.isBannerAdLoaded; }));
    // The load has finished, yet the early request did not bring the banner up.
    EXPECT_FALSE(world.network->IsBannerShowing());
    banner.ShowBannerAd();
    world.Step(10);
    EXPECT_TRUE(world.network->IsBannerShowing());

    // Affects only the components added from here on; the phone banner above keeps its id.
    world.app.application().platform = engine::RuntimePlatform::LinuxPlayer;
    engine::GameObject& desktop = world.app.CreateGameObject("Desktop");
    auto& desktopBanner = desktop.AddComponent<BannerAds>();
    auto& desktopRewarded = desktop.AddComponent<RewardedAds>();
    auto& desktopInterstitial = desktop.AddComponent<InterstitialAds>();
    world.Step();
    EXPECT_EQ(desktopBanner._adUnitId, "");
    EXPECT_EQ(desktopRewarded._adUnitId, "");
    // Unlike the other two, the interstitial falls back to its Android id on desktop.
    EXPECT_EQ(desktopInterstitial._adUnitId, "Interstitial_Android");
}

}  // namespace
