/*
 * Checks how the platform services answer on desktop, then drives the simulated ad network through
 * loads, shows and banners. The first test awaits the game services and push calls, and steps the
 * App once to collect the ad refusals. The fixture's tests give a client a SimulatedAdvertising
 * with chosen options, and their listeners append what they hear to a list of strings. The order
 * of the calls and the length of each Run between them decide the order of that list, which is
 * what the tests compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "services/simulated/SimulatedAdvertising.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using servicestest::Client;
using servicestest::ServicesWorld;

TEST(PlatformServicesTests, DesktopGameServicesPushAndAdvertisingAreNotAvailable) {
    ServicesWorld world;
    Client& c = world.Add("player");
    auto& games = c.services.Games();
    games.Activate();
    EXPECT_EQ(c.Await(games.Authenticate()), services::SignInStatus::NotAvailable);
    EXPECT_EQ(c.Await(games.ManuallyAuthenticate()), services::SignInStatus::NotAvailable);
    EXPECT_FALSE(games.IsAuthenticated());
    EXPECT_EQ(games.UserDisplayName(), "");
    // Await rethrows a task's failure, so these calls have to finish normally with an empty or
    // false value, not with an exception.
    EXPECT_EQ(c.Await(games.RequestServerSideAccess(true)), "");
    EXPECT_FALSE(c.Await(games.ReportScore(3, "matches_won")));
    EXPECT_EQ(c.Await(c.services.Push().CheckDependencies()), services::PushDependencyStatus::NotAvailable);

    auto& ads = c.services.Ads();
    EXPECT_FALSE(ads.IsSupported());
    std::vector<std::string> seen;
    ads.Load("Interstitial_Android",
             {.onFailed = [&](const std::string& id, services::AdLoadError error, const std::string&) {
                 seen.push_back(id + " " + std::string(services::AdLoadErrorName(error)));
             }});
    ads.LoadBanner("Banner_Android", {.onError = [&](const std::string&) { seen.push_back("banner"); }});
    EXPECT_TRUE(seen.empty());  // never from inside the call
    // One step is enough to deliver both refusals, and they come in the order of the calls.
    c.app.Step(0.01f);
    EXPECT_EQ(seen, (std::vector<std::string>{"Interstitial_Android NotSupported", "banner"}));
}

class SimulatedAdvertisingTests : public ::testing::Test {
protected:
    Client& Make(services::SimulatedAdvertisingOptions ads) {
        services::ServicesOptions options;
        // The options are captured by value, so the factory does not depend on Make's parameter
        // after Make has returned.
        options.makeAdvertising = [ads](engine::App& app) {
            return std::make_unique<services::SimulatedAdvertising>(app, ads);
        };
        return world.Add("player", options);
    }
    // Steps App time (the network's delays run on unscaled App time).
    static void Run(Client& c, float seconds) {
        // The number of steps rounds up: 0.25 seconds would take three steps of 0.1.
        for (float t = 0; t < seconds; t += 0.1f) c.app.Step(0.1f);
    }

    ServicesWorld world;
    std::vector<std::string> seen;

    // The listener captures the fixture and writes to the same list as ShowRecorder, so one
    // comparison covers the order of loads and shows together.
    services::AdLoadListener LoadRecorder() {
        return {.onLoaded = [this](const std::string& id) { seen.push_back("loaded " + id); },
                .onFailed =
                    [this](const std::string& id, services::AdLoadError e, const std::string&) {
                        seen.push_back("load failed " + id + " " + std::string(services::AdLoadErrorName(e)));
                    }};
    }
    services::AdShowListener ShowRecorder() {
        return {.onStart = [this](const std::string& id) { seen.push_back("start " + id); },
                .onFailed =
                    [this](const std::string& id, services::AdShowError e, const std::string&) {
                        seen.push_back("show failed " + id + " " + std::string(services::AdShowErrorName(e)));
                    },
                .onComplete =
                    [this](const std::string& id, services::AdShowCompletionState s) {
                        seen.push_back("complete " + id + " " +
                                       std::string(services::AdShowCompletionStateName(s)));
                    }};
    }
};

TEST_F(SimulatedAdvertisingTests, PlacementsLoadAndPlayAfterTheDelay) {
    // With a delay of 1 second, a run of 1.2 seconds covers a whole delay and a run of 0.2 does
    // not. Rewarded_Android is listed as unfilled, so its load ends in NoFill.
    Client& c = Make({.delaySeconds = 1.0f, .unfilledPlacements = {"Rewarded_Android"}});
    auto& ads = c.services.Ads();
    ASSERT_TRUE(ads.IsSupported());
    ads.Load("Interstitial_Android", LoadRecorder());  // before initialisation
    bool initialized = false;
    ads.Initialize("game-1", true, {.onComplete = [&] { initialized = true; }});
    Run(c, 0.5f);
    EXPECT_FALSE(initialized);
    // Brings the total to about 1.2 seconds, past the delay that the first 0.5 seconds had not
    // reached.
    Run(c, 0.7f);
    EXPECT_TRUE(initialized);
    EXPECT_TRUE(ads.IsInitialized());

    ads.Load("Interstitial_Android", LoadRecorder());
    ads.Load("Rewarded_Android", LoadRecorder());
    // A listener whose owner is destroyed before the answer is never called.
    engine::GameObject& owner = c.app.CreateGameObject("placement");
    ads.Load("Banner_Android", LoadRecorder(), &owner);
    // No step has run since the load was asked for, so its answer is still pending. The expected
    // list has no Banner_Android entry.
    c.app.Destroy(owner);
    // This refusal does not wait out the load delay, so it stands ahead of "loaded" in the
    // expected list.
    ads.Show("Interstitial_Android", ShowRecorder());  // not loaded yet
    Run(c, 1.2f);
    ads.Show("Interstitial_Android", ShowRecorder());
    Run(c, 0.2f);
    // Only about 0.2 seconds of the first show have passed, so it is still running.
    ads.Show("Interstitial_Android", ShowRecorder());  // one show at a time
    Run(c, 1.2f);
    // The first show has completed by now, so the refusal is NotReady and not AlreadyShowing.
    // Another show would need another Load.
    ads.Show("Interstitial_Android", ShowRecorder());  // a show consumes the load
    Run(c, 0.2f);

    EXPECT_EQ(seen, (std::vector<std::string>{
                        "load failed Interstitial_Android NotInitialized",
                        "show failed Interstitial_Android NotReady",
                        "loaded Interstitial_Android",
                        "load failed Rewarded_Android NoFill",
                        "start Interstitial_Android",
                        "show failed Interstitial_Android AlreadyShowing",
                        "complete Interstitial_Android Completed",
                        "show failed Interstitial_Android NotReady",
                    }));
}

TEST_F(SimulatedAdvertisingTests, SkippedShowsAndTheBanner) {
    // Each run of 0.3 seconds outlasts the 0.2 second delay, so one run settles the call before
    // it.
    Client& c = Make({.delaySeconds = 0.2f, .completion = services::AdShowCompletionState::Skipped});
    auto& ads = c.services.Ads();
    ads.Initialize("game-1", true, {});
    Run(c, 0.3f);
    ads.Load("Rewarded_Android", LoadRecorder());
    Run(c, 0.3f);
    ads.Show("Rewarded_Android", ShowRecorder());
    Run(c, 0.3f);
    EXPECT_EQ(seen.back(), "complete Rewarded_Android Skipped");

    std::vector<std::string> banner;
    ads.SetBannerPosition(services::BannerPosition::TopCenter);
    // If this listener were called it would add an extra "show", so the exact comparison below
    // covers this call too.
    ads.ShowBanner("Banner_Android", {.onShow = [&] { banner.push_back("show"); }});  // not loaded: nothing
    ads.LoadBanner("Banner_Android", {.onLoaded = [&] { banner.push_back("loaded"); }});
    Run(c, 0.3f);
    ads.ShowBanner("Banner_Android", {.onShow = [&] { banner.push_back("show"); },
                                      .onHide = [&] { banner.push_back("hide"); }});
    Run(c, 0.1f);
    // No step follows before the comparison, so the onHide given to ShowBanner has to be called
    // before HideBanner returns.
    ads.HideBanner(false);
    EXPECT_EQ(banner, (std::vector<std::string>{"loaded", "show", "hide"}));
    // The cast holds because Make installed a SimulatedAdvertising as this client's advertising.
    auto& simulated = static_cast<services::SimulatedAdvertising&>(ads);
    EXPECT_FALSE(simulated.IsBannerShowing());
    EXPECT_EQ(simulated.bannerPosition(), services::BannerPosition::TopCenter);
    EXPECT_EQ(simulated.gameId(), "game-1");
}

}  // namespace
