/*
 * Boots the app shell with its registered scene content and follows it from "SignIn" to "Menu" and
 * back. The loader waits first for the sign-in and then for the player's data; tests play the part
 * of the services by setting a flag on the manager and raising its event. Later tests start from
 * the menu and check the error screen, sign-out, store-dependent buttons, banner, leaderboard,
 * clipboard and profile panel. Objects are fetched through Instance() after scene changes, since a
 * new visit can replace them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Content.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/ServicesHandler.h"
#include "game/app/GameConfiguration.h"
#include "game/app/GameLife.h"
#include "game/app/GameLoader.h"
#include "game/app/GameManager.h"
#include "game/app/ads/BannerAds.h"
#include "game/app/ui/ErrorScreen.h"
#include "game/app/ui/ProfileUIHandler.h"
#include "game/app/ui/Toast.h"
#include "game/app/ui/ViewManager.h"
#include "game/match/NetworkGameManager.h"
#include "services/Services.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/embedded/SimulatedGameServices.h"
#include "tests/app/AppShellFixture.h"

namespace {

struct BootFlowTest : apptest::AppShellFixture {
    // Scene names in load order, repeats included. It is not cleared between boots within a test.
    std::vector<std::string> loaded;

    BootFlowTest() {
        content::RegisterAppShellContent(app);
        content::RegisterAccountsContent(app);  // the services object of "SignIn"
        app.sceneManager().sceneLoaded.Add([this](const std::string& name) { loaded.push_back(name); });
    }
    void Boot() {
        app.sceneManager().LoadScene(content::kFirstScene);
        Step();
    }
    // Call after Boot, which brings the manager into being. The flag is set before the event, so
    // listeners and code that polls the flag see the same state. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    void SignIn() {
        auto* auth = AuthenticationManager::Instance().Get();
        ASSERT_NE(auth, nullptr);
        auth->isSignedIn = true;
        auth->onSignedIn.Raise();
    }
    // Same order as SignIn: flag first, then event, so a handler that checks the flag finds it
    // set.
    void LoadData() {
        auto* db = DatabaseHandler::Instance().Get();
        ASSERT_NE(db, nullptr);
        db->isDataLoaded = true;
        db->onDataLoaded.Raise();
    }
    // Signs in and loads the data at once: "Menu" is active afterwards.
    void BootToMenu() {
        Boot();
        SignIn();
        LoadData();
        // Several frames let the loader pass both waits and the scene change take place.
        Step(3);
    }
    // False as well when no loader exists, so a false result alone does not prove that a loader is
    // still waiting.
    bool LoadingShown() {
        GameLoader* loader = GameLoader::Instance().Get();
        return loader && loader->loadingPanel->gameObject().activeSelf() &&
               loader->loadingText->text == "LOADING";
    }
};

TEST_F(BootFlowTest, SignInThenLoadingThenMenu) {
    Boot();
    EXPECT_EQ(loaded, (std::vector<std::string>{"SignIn"}));
    ASSERT_NE(GameConfiguration::Instance().Get(), nullptr);
    EXPECT_EQ(GameConfiguration::Instance()->buildType(), GameConfiguration::BUILD_TYPE::PRODUCTION);
    EXPECT_EQ(app.application().targetFrameRate, 60) << "no display: the fallback rate";

    StepFor(1);
    EXPECT_FALSE(LoadingShown()) << "waits for the sign-in first";
    SignIn();
    Step(2);
    EXPECT_TRUE(LoadingShown());
    // Signed in but without data, the loader must stay put however many frames pass; here it gets
    // 50.
    StepFor(1);
    EXPECT_EQ(app.sceneManager().activeSceneName(), "SignIn") << "then for the cloud data";

    LoadData();
    Step(2);
    // Comparing the whole list also shows that neither scene was loaded twice.
    EXPECT_EQ(loaded, (std::vector<std::string>{"SignIn", "Menu"}));
    EXPECT_NE(GameManager::Instance().Get(), nullptr);
    // The services object, with the sign-in state, and the configuration outlive the sign-in scene.
    EXPECT_TRUE(AuthenticationManager::Instance()->isSignedIn);
    EXPECT_NE(GameConfiguration::Instance().Get(), nullptr);
}

TEST_F(BootFlowTest, CompletedSignInAndDataSkipTheWaits) {
    Boot();
    SignIn();
    LoadData();
    // The loader started in the first frame; a new visit to "SignIn" starts one that finds both done.
    app.sceneManager().LoadScene("SignIn");
    Step();
    // Fetched again, because the new visit may have brought a new services object.
    auto* auth = AuthenticationManager::Instance().Get();
    ASSERT_NE(auth, nullptr);
    // Only the flags are set here, with no event raised after the new loader exists. A loader that
    // relied on the events alone would stay in "SignIn".
    auth->isSignedIn = true;
    DatabaseHandler::Instance()->isDataLoaded = true;
    Step(3);
    EXPECT_EQ(app.sceneManager().activeSceneName(), "Menu");
}

TEST_F(BootFlowTest, BuildLabelShowsTheBuildType) {
    struct Case {
        BuildConfiguration::BuildType type;
        std::string label;
    };
    for (Case c : {Case{BuildConfiguration::BuildType::DEVELOPER, "DEVELOPER BUILD"},
                   Case{BuildConfiguration::BuildType::TESTER, "TESTER BUILD"},
                   Case{BuildConfiguration::BuildType::PRODUCTION, "v" + app.application().version}}) {
        // Set before Boot, because the configuration object takes its label from the build type as
        // it starts.
        BuildConfiguration::Current().buildType = c.type;
        // Clears the instance left by the previous pass, so that this boot's configuration object
        // takes its place.
        GameConfiguration::Instance().Reset();
        Boot();
        Step();
        EXPECT_EQ(GameConfiguration::Instance()->buildTypeText->text, c.label);
        // The configuration object survives scene changes, so it has to be destroyed by hand
        // before the next case boots.
        app.Destroy(GameConfiguration::Instance()->gameObject());
        Step();
    }
}

TEST_F(BootFlowTest, FirstSessionErrorIsShownInMenuAndCleared) {
    BootToMenu();
    ASSERT_EQ(app.sceneManager().activeSceneName(), "Menu");
    GameLife::SetError("CONNECTION LOST", "The host left.");
    // Set while the first error is still pending, so it must be dropped and not replace it: the
    // first cause is the one the player should see.
    GameLife::SetError("LOBBY CLOSED", "second");
    // The errors were set with "Menu" already open, so it is loaded again for the new visit to
    // pick them up.
    app.sceneManager().LoadScene("Menu");
    Step(2);
    ErrorScreen* errors = ErrorScreen::Instance().Get();
    ASSERT_NE(errors, nullptr);
    EXPECT_TRUE(errors->ErrorPanel->gameObject().activeSelf());
    EXPECT_EQ(errors->errorTitle->text, "CONNECTION LOST");
    EXPECT_EQ(errors->errorDescription->text, "The host left.");
    // Showing the error also clears it, which is what keeps the next visit quiet.
    EXPECT_FALSE(GameLife::showError());

    // The next visit has nothing to show.
    app.sceneManager().LoadScene("Menu");
    Step(2);
    EXPECT_FALSE(ErrorScreen::Instance()->ErrorPanel->gameObject().activeSelf());
}

TEST_F(BootFlowTest, SignOutDestroysTheServicesAndReturnsToSignIn) {
    BootToMenu();
    ASSERT_EQ(app.sceneManager().activeSceneName(), "Menu");
    GameManager::Instance()->SignOut();
    // Checked before any step: the flag drops inside SignOut, not when the scene changes.
    EXPECT_FALSE(AuthenticationManager::Instance()->isSignedIn);
    StepFor(0.3f);
    EXPECT_EQ(loaded.back(), "SignIn");
    // A fresh services object and loader wait for the next sign-in.
    ASSERT_NE(ServicesHandler::Instance().Get(), nullptr);
    EXPECT_FALSE(AuthenticationManager::Instance()->isSignedIn);
    // Gives the new loader time to go wrong: with sign-in state left over from the old session it
    // would move on to "Menu" here.
    StepFor(0.5f);
    EXPECT_EQ(app.sceneManager().activeSceneName(), "SignIn");
    // A second full round shows that the new services and loader react to the events just as the
    // first ones did.
    SignIn();
    LoadData();
    Step(3);
    EXPECT_EQ(app.sceneManager().activeSceneName(), "Menu");
}

TEST_F(BootFlowTest, MenuButtonsFollowTheStoreAndAccount) {
    struct Case {
        bool playStore, guest, rate, leaderboard;
    };
    // The rate button follows the store flag alone, while the leaderboard also needs a signed-in
    // account: store build with guest gives rate but no leaderboard. A guest outside the store
    // build is not covered.
    for (Case c :
         {Case{false, false, false, false}, Case{true, true, true, false}, Case{true, false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "playStore " << c.playStore << " guest " << c.guest);
        GameConfiguration::Instance().Reset();
        BuildConfiguration::Current().playStoreBuild = c.playStore;
        Boot();
        // Has to come after Boot, which creates the manager, and before "Menu" loads and sets up
        // its buttons.
        AuthenticationManager::Instance()->isUserAnonymous = c.guest;
        SignIn();
        LoadData();
        Step(3);
        ASSERT_EQ(app.sceneManager().activeSceneName(), "Menu");
        EXPECT_EQ(GameManager::Instance()->rateButton->activeSelf(), c.rate);
        EXPECT_EQ(GameManager::Instance()->leaderboardButton->activeSelf(), c.leaderboard);
        app.Destroy(GameConfiguration::Instance()->gameObject());
        Step();
    }
}

TEST_F(BootFlowTest, BannerShowsOnlyWhileTheMainMenuIsCurrent) {
    BootToMenu();
    BannerAds* banner = BannerAds::Instance().Get();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isBannerShowing()) << "not loaded yet";
    banner->isBannerAdLoaded = true;
    banner->onBannerAdLoaded.Raise();
    // No step is needed: the banner appears within the event, as the main menu is already current.
    EXPECT_TRUE(banner->isBannerShowing());

    engine::GameObject* canvas = app.Find("MenuCanvas");
    ASSERT_NE(canvas, nullptr);
    View* profile = canvas->transform().Find("ProfilePanel")->gameObject().GetComponent<View>();
    profile->Show();
    EXPECT_FALSE(banner->isBannerShowing());
    profile->Hide();
    // Showing the panel hides the banner at once, but its return is checked only after 0.6 s,
    // which leaves the panel time to close.
    StepFor(0.6f);
    EXPECT_TRUE(banner->isBannerShowing());
}

// The simulated game services, counting the leaderboard screens asked for.
struct LeaderboardSpy : services::embedded::SimulatedGameServices {
    using SimulatedGameServices::SimulatedGameServices;
    int screensShown = 0;
    void ShowLeaderboardUI() override { ++screensShown; }
};

TEST_F(BootFlowTest, TheLeaderboardButtonOpensTheGameServicesScreen) {
    LeaderboardSpy* games = nullptr;
    services::ServicesOptions options;
    // Runs during Install, as the check right after it relies on, so capturing locals by reference
    // is enough.
    options.makeGameServices = [&](engine::App& a,
                                   std::shared_ptr<services::backend::ServicesBackend> backend,
                                   std::function<double()> clock) {
        auto spy = std::make_unique<LeaderboardSpy>(
            a, services::embedded::EmbeddedMinterOf(backend), std::move(clock),
            services::embedded::SimulatedGameServicesAccount{"u1", "Kim"});
        // Taken before the move, which empties spy. The installed services own the object, so this
        // pointer is good only while they live.
        games = spy.get();
        return std::unique_ptr<services::GameServices>(std::move(spy));
    };
    // Comes before Boot, so that the scenes find the spy installed when they start.
    services::Services::Install(app, std::move(options));
    ASSERT_NE(games, nullptr);
    // Without the store build the leaderboard button stays hidden, whatever the account.
    BuildConfiguration::Current().playStoreBuild = true;
    Boot();
    SignIn();
    LoadData();
    Step(3);
    engine::GameObject* button = GameManager::Instance()->leaderboardButton.Get();
    ASSERT_NE(button, nullptr);
    button->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(games->screensShown, 1);
}

TEST_F(BootFlowTest, CopyToClipboardShowsANotice) {
    BootToMenu();
    GameManager::Instance()->CopyToClipboard("player-42");
    EXPECT_EQ(app.clipboard().systemCopyBuffer, "player-42");
    EXPECT_EQ(Toast::currentText(), "Copied to Clipboard");
    StepFor(0.6f);
    EXPECT_FALSE(Toast::isShowing());
}

TEST_F(BootFlowTest, ProfilePanelShowsTheSignedInPlayerAndCopiesTheId) {
    Boot();
    // The two names differ on purpose: the panel must show the signed-in name, and the stored name
    // must be brought into line with it.
    AuthenticationManager::Instance()->playerName = "Kim";
    DatabaseHandler::Instance()->userDataObject.Username = "OldName";
    DatabaseHandler::Instance()->userStatsObject.matchesWon = 3;
    // The function returns a reference to the stored id, so this assignment changes it for the
    // profile panel too.
    NetworkGameManager::localPlayerAuthId() = "auth-123";
    SignIn();
    LoadData();
    Step(3);
    ASSERT_EQ(app.sceneManager().activeSceneName(), "Menu");
    engine::GameObject* canvas = app.Find("MenuCanvas");
    ASSERT_NE(canvas, nullptr);
    View* panel = canvas->transform().Find("ProfilePanel")->gameObject().GetComponent<View>();
    panel->Show();
    Step();
    auto* profile = panel->GetComponent<ProfileUIHandler>();
    EXPECT_EQ(profile->profileDescriptionText->text,
              "<b>Username:</b> Kim\n\n<b>User ID:</b> auth-123\n\n<b>Matches Won:</b> 3");
    // Opening the panel has written the signed-in name over "OldName".
    EXPECT_EQ(DatabaseHandler::Instance()->userDataObject.Username, "Kim");
    // Copies the bare id, without the label or markup shown in the panel.
    profile->CopyUserId();
    EXPECT_EQ(app.clipboard().systemCopyBuffer, "auth-123");
}

}  // namespace
