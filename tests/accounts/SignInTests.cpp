/*
 * Runs whole clients from the first scene and follows the player to a signed-in state or back to
 * the sign-in choices. ClientRun sets up one process on a data folder; starting two runs one after
 * the other on the same folder imitates a restart, with the session file and the preferences
 * carrying over. Tests wait for Idle before they press or call anything, because the start
 * sequence runs over several steps. Other cases replace the game services to force a success, a
 * cancellation or silence.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/Content.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/SignInUIManager.h"
#include "game/accounts/TesterAuthentication.h"
#include "game/app/BuildConfiguration.h"
#include "game/app/GameLoader.h"
#include "game/app/ui/Toast.h"
#include "game/match/NetworkGameManager.h"
#include "services/Services.h"
#include "services/backend/SessionFile.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/embedded/SimulatedGameServices.h"
#include "tests/accounts/AccountsWorld.h"
#include "tests/support/TempDir.h"

namespace {

using accountstest::Await;
using accountstest::StepUntil;
using BuildType = BuildConfiguration::BuildType;

// One client process's run on a data folder: the whole game's content, started in "SignIn".
struct ClientRun {
    // The scope refers to the app, so it has to be declared after it: members are built in this
    // order and destroyed in reverse.
    engine::App app;
    engine::App::Scope scope{app};

    // Settings and services go in before the scene loads, because the sign-in sequence starts from
    // them. The scope member is already active when this body runs, so Current() finds this app.
    explicit ClientRun(const std::string& dataDir, BuildType type = BuildType::PRODUCTION,
                       services::ServicesOptions options = {}, bool allContent = true)
        : app(engine::AppOptions{.name = "client", .dataDir = dataDir}) {
        BuildConfiguration::Current().buildType = type;
        // Supplying game services also turns the build into a store build. Without a factory, the
        // passed options are not installed.
        if (options.makeGameServices) {
            BuildConfiguration::Current().playStoreBuild = true;
            services::Services::Install(app, std::move(options));
        }
        // The test that goes on to the menu needs the whole content; the sign-in tests pass false
        // and load just the shell and the accounts part.
        if (allContent) {
            content::RegisterContent(app);
        } else {
            content::RegisterAppShellContent(app);
            content::RegisterAccountsContent(app);
        }
        app.sceneManager().LoadScene(content::kFirstScene);
        app.Step(0.02f);
    }
    AuthenticationManager& auth() { return *AuthenticationManager::Instance(); }
    // Gives false while the manager does not exist, so it can be polled at any moment, including
    // before the scene is ready or after it was left.
    bool OptionsShown() {
        SignInUIManager* ui = SignInUIManager::Instance().Get();
        return ui && ui->signInOptionsPanel->gameObject().activeSelf();
    }
    bool TesterPanelShown() {
        TesterAuthentication* tester = TesterAuthentication::Instance().Get();
        return tester && tester->testerSignInPanel->gameObject().activeSelf();
    }
    bool LoadingShown() {
        GameLoader* loader = GameLoader::Instance().Get();
        return loader && loader->loadingPanel->gameObject().activeSelf();
    }
    bool InMenu() { return app.sceneManager().activeSceneName() == "Menu"; }
    bool Idle() {
        // The services started and the sign-in sequence ran to where it waits for the player.
        services::Services* s = services::Services::Find(app);
        // Both halves are needed: a panel can be visible before the services have started, and
        // started services do not mean that the sequence has reached the player's choice. Test
        // builds show the tester panel instead of the options, so either panel counts.
        return s && s->Core().State() == services::ServicesState::Initialized &&
               (OptionsShown() || TesterPanelShown());
    }
    // The fatal assertion returns from this function alone, not from the calling test, and works
    // only in a function that returns void.
    void PressGuest() {
        engine::GameObject* guest = app.Find("GuestButton");
        ASSERT_NE(guest, nullptr);
        guest->GetComponent<engine::Button>()->Click();
    }
};

TEST(Client, AGuestPressReachesTheMenuAndTheNextStartResumesWithoutOne) {
    testsupport::TempDir dir;
    std::string playerId;
    {
        ClientRun run(dir.path());
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.Idle(); }));
        // The condition is never true, so this simply runs the app for 0.2 s and the result is
        // ignored. It gives an unwanted automatic sign-in time to happen.
        accountstest::StepUntil(
            run.app, [] { return false; }, 0.2);
        EXPECT_EQ(run.app.sceneManager().activeSceneName(), "SignIn") << "nothing signs in unasked";
        run.PressGuest();
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.InMenu(); }));
        EXPECT_TRUE(run.auth().isSignedIn);
        EXPECT_TRUE(run.auth().isUserAnonymous);
        EXPECT_TRUE(DatabaseHandler::Instance()->isDataLoaded);
        EXPECT_EQ(run.app.prefs().GetInt(AuthenticationManager::ANONYMOUS_KEY), 1);
        // Copied out before the block ends, as the first client is gone by the time the second is
        // compared with it.
        playerId = NetworkGameManager::localPlayerAuthId();
        EXPECT_FALSE(playerId.empty());
    }
    // The first run was closed at the end of its block, so its files are free. Nothing is pressed
    // here: reaching the menu must come from the stored session.
    ClientRun second(dir.path());
    ASSERT_TRUE(StepUntil(second.app, [&] { return second.InMenu(); }));
    EXPECT_EQ(NetworkGameManager::localPlayerAuthId(), playerId) << "the stored session's account";
    EXPECT_FALSE(second.auth().playerName.empty());
    // The service's name carries a number suffix after '#', and the player must not see it.
    EXPECT_EQ(second.auth().playerName.find('#'), std::string::npos);
}

TEST(SignIn, AStoredTokenWithoutTheGuestMarkTakesTheStorePathNotTheResume) {
    testsupport::TempDir dir;
    {
        ClientRun run(dir.path(), BuildType::PRODUCTION, {}, false);
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.Idle(); }));
        run.PressGuest();
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.auth().isSignedIn; }));
        // Leaves the session token stored but removes the mark that it belongs to a guest.
        // Automatic resume requires both.
        run.app.prefs().DeleteKey(AuthenticationManager::ANONYMOUS_KEY);
    }
    ClientRun next(dir.path(), BuildType::PRODUCTION, {}, false);
    ASSERT_TRUE(StepUntil(next.app, [&] { return next.Idle(); }));
    // Waits without a condition again, so a resume that starts late would still be caught.
    accountstest::StepUntil(
        next.app, [] { return false; }, 0.3);
    EXPECT_FALSE(next.auth().isSignedIn);
    EXPECT_TRUE(next.OptionsShown());
}

TEST(SignIn, ARevokedStoredSessionSignsOutAndShowsTheOptionsInsteadOfLockingOut) {
    testsupport::TempDir dir;
    std::string revoked;
    {
        ClientRun run(dir.path(), BuildType::PRODUCTION, {}, false);
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.Idle(); }));
        run.PressGuest();
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.auth().isSignedIn; }));
        // Read while the session is still live, because the sign-out on the next line ends it. The
        // file must exist here: the result is dereferenced unchecked.
        revoked = *services::backend::SessionFile(dir.path()).Read();
        services::Services::Find(run.app)->Authentication().SignOut(true);  // ends it at the service
        // Puts the guest mark back, so that the next start tries to resume instead of going
        // straight to the options.
        run.app.prefs().SetInt(AuthenticationManager::ANONYMOUS_KEY, 1);
    }
    // Restores the ended token after the first client has closed, which leaves a folder that looks
    // resumable but that the service will refuse.
    ASSERT_TRUE(services::backend::SessionFile(dir.path()).Write(revoked));
    ClientRun next(dir.path(), BuildType::PRODUCTION, {}, false);
    engine::LogCapture log(next.app.log());
    ASSERT_TRUE(
        StepUntil(next.app, [&] { return log.Contains(engine::LogLevel::Info, "INVALID SESSION TOKEN"); }));
    // The loading panel must also go away; if it stayed up, it would cover the options and the
    // player would be stuck.
    EXPECT_TRUE(StepUntil(next.app, [&] { return !next.LoadingShown(); }));
    EXPECT_TRUE(next.OptionsShown());
    EXPECT_FALSE(services::Services::Find(next.app)->Authentication().SessionTokenExists());
    // Token and mark are both removed, so the next start does not run into the same refusal again.
    EXPECT_FALSE(next.app.prefs().HasKey(AuthenticationManager::ANONYMOUS_KEY));
    // A session token grants access to the account, so it must not appear in any log entry, not
    // even in the one that reports it as invalid.
    for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find(revoked), std::string::npos);
    // The options work again: a fresh guest gets in.
    next.PressGuest();
    EXPECT_TRUE(StepUntil(next.app, [&] { return next.auth().isSignedIn; }));
}

TEST(SignIn, EachErrorCodeGoesBackToTheSignInChoicesOrCompletesWhenAlreadySignedIn) {
    using Code = services::AuthenticationErrorCode;
    struct Case {
        Code code;
        const char* logLine;
        // True for the one code that means a usable session already exists, in which case the
        // sign-in is finished instead of abandoned.
        bool completes;
    };
    for (Case c : {Case{Code::AlreadySignedIn, "The player is already signed in.", true},
                   Case{Code::AlreadyLinked,
                        "This user is already linked with another account. Log in instead.", false},
                   Case{Code::BannedUser, "The player is banned!", false},
                   Case{Code::InvalidSessionToken, "INVALID SESSION TOKEN", false},
                   Case{Code::InvalidCredentials, "AUTH EXCEPTION 21008", false}}) {
        testsupport::TempDir dir;
        ClientRun run(dir.path(), BuildType::PRODUCTION, {}, false);
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.Idle(); }));
        // Signs in at the service behind the manager's back, so isSignedIn is still false.
        // AlreadySignedIn can then complete with a real session, while the other codes must leave
        // the flag false.
        Await(run.app, services::Services::Find(run.app)->Authentication().SignInAnonymously());
        engine::LogCapture log(run.app.log());
        run.auth().OnAuthenticationException(services::AuthenticationException(c.code, "refused"));
        EXPECT_EQ(Toast::currentText(), "refused");
        // Some of these lines are logged as information and others as errors, so either level is
        // accepted.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, c.logLine) ||
                    log.Contains(engine::LogLevel::Error, c.logLine))
            << c.logLine;
        if (c.completes) {
            EXPECT_TRUE(StepUntil(run.app, [&] { return run.auth().isSignedIn; }));
        } else {
            run.app.Step(0.02f);
            EXPECT_TRUE(run.OptionsShown()) << c.logLine;
            EXPECT_FALSE(run.auth().isSignedIn);
        }
    }
}

TEST(SignIn, TheTesterPanelTrimsTheNameRefusesBlankFieldsAndOffersRegisteringToDevelopers) {
    struct Case {
        BuildType type;
        bool registerShown;
        const char* title;
    };
    for (Case c : {Case{BuildType::TESTER, false, "WELCOME TESTER"},
                   Case{BuildType::DEVELOPER, true, "WELCOME DEVELOPER"}}) {
        testsupport::TempDir dir;
        ClientRun run(dir.path(), c.type, {}, false);
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.Idle(); }));
        EXPECT_TRUE(run.TesterPanelShown());
        EXPECT_FALSE(run.LoadingShown());
        TesterAuthentication& tester = *TesterAuthentication::Instance();
        EXPECT_EQ(tester.titleText->text, c.title);
        EXPECT_EQ(tester.registerButton->gameObject().activeSelf(), c.registerShown);

        // The name has to be trimmed and the password is nothing but spaces. The first attempt
        // must be refused because of the password, with the panel still open for another try.
        tester.usernameField->SetText("  kim  ");
        tester.passwordField->SetText("   ");
        tester.SignIn(true);
        EXPECT_EQ(Toast::currentText(), "Empty Fields!");
        EXPECT_TRUE(run.TesterPanelShown());

        tester.passwordField->SetText("correct horse");
        // Called directly and not through the button, so registering also works in the tester
        // case, where the button is hidden.
        tester.SignIn(true);
        ASSERT_TRUE(StepUntil(run.app, [&] { return run.auth().isSignedIn; }));
        EXPECT_EQ(run.auth().playerName, "kim") << "registered under the trimmed name";
        EXPECT_FALSE(run.auth().isUserAnonymous) << "never a guest on test builds";
        // The password does not stay in the field once the sign-in has succeeded.
        EXPECT_EQ(tester.passwordField->text(), "");
    }
}

TEST(SignIn, PlayerNamesLoseTheirNumberSuffix) {
    struct Case {
        const char* service;
        const char* shown;
    };
    // The cut is at the first '#', so "a#b#1" becomes "a" and not "a#b". A name that starts with
    // '#' becomes empty, and one without it is unchanged.
    for (Case c : {Case{"Kim#1234", "Kim"}, Case{"Kim", "Kim"}, Case{"#1234", ""}, Case{"a#b#1", "a"}})
        EXPECT_EQ(AuthenticationManager::NameWithoutSuffix(c.service), c.shown) << c.service;
}

TEST(SignIn, TheGameServicesPathSignsInWithTheirNameAndAFailureShowsTheOptions) {
    for (auto status : {services::SignInStatus::Success, services::SignInStatus::Canceled}) {
        testsupport::TempDir dir;
        services::ServicesOptions options;
        // The status is captured by value, so the factory does not depend on the loop variable
        // when it is called.
        options.makeGameServices = [status](engine::App& a,
                                            std::shared_ptr<services::backend::ServicesBackend> b,
                                            std::function<double()> clock) {
            return std::unique_ptr<services::GameServices>(
                std::make_unique<services::embedded::SimulatedGameServices>(
                    a, services::embedded::EmbeddedMinterOf(b), std::move(clock),
                    services::embedded::SimulatedGameServicesAccount{"g1", "Robin", status}));
        };
        ClientRun run(dir.path(), BuildType::PRODUCTION, std::move(options), false);
        if (status == services::SignInStatus::Success) {
            // No button is pressed: with game services installed, the start sequence tries them by
            // itself.
            ASSERT_TRUE(StepUntil(run.app, [&] { return run.auth().isSignedIn; }));
            EXPECT_TRUE(run.auth().isSignedInUsingPlayGames);
            EXPECT_EQ(run.auth().playerName, "Robin");
            EXPECT_FALSE(run.auth().isUserAnonymous);
            // The guest mark must be absent, or the next start would treat this account as a
            // guest's.
            EXPECT_FALSE(run.app.prefs().HasKey(AuthenticationManager::ANONYMOUS_KEY));
        } else {
            // Cancelling is an ordinary outcome: the player gets the choices back, and the loading
            // panel has to be gone.
            ASSERT_TRUE(StepUntil(run.app, [&] { return run.OptionsShown(); }));
            EXPECT_FALSE(run.LoadingShown());
            EXPECT_FALSE(run.auth().isSignedIn);
        }
    }
}

// Game services whose sign-in never answers.
struct SilentGameServices : services::GameServices {
    // No result is ever set on this source, so tasks taken from it stay pending. As a member it
    // lives as long as the service that hands them out.
    engine::TaskSource<services::SignInStatus> never;
    void Activate() override {}
    engine::Task<services::SignInStatus> Authenticate() override { return never.GetTask(); }
    engine::Task<services::SignInStatus> ManuallyAuthenticate() override { return never.GetTask(); }
    bool IsAuthenticated() const override { return false; }
    std::string UserDisplayName() const override { return {}; }
    engine::Task<std::string> RequestServerSideAccess(bool) override {
        return engine::Task<std::string>::FromResult("");
    }
    void ShowLeaderboardUI() override {}
    engine::Task<bool> ReportScore(int64_t, const std::string&) override {
        return engine::Task<bool>::FromResult(false);
    }
};

TEST(SignIn, ASignInThatNeverAnswersGivesTheOptionsBackInsteadOfLoadingForEver) {
    testsupport::TempDir dir;
    services::ServicesOptions options;
    options.makeGameServices = [](engine::App&, std::shared_ptr<services::backend::ServicesBackend>,
                                  std::function<double()>) {
        return std::unique_ptr<services::GameServices>(std::make_unique<SilentGameServices>());
    };
    ClientRun run(dir.path(), BuildType::PRODUCTION, std::move(options), false);
    // Makes sure that the attempt is really under way, so the options seen at the end come from
    // the time limit and not from the state before it.
    ASSERT_TRUE(StepUntil(run.app, [&] { return run.LoadingShown(); }));
    // Runs one second past the limit, about 50 extra steps of 0.02 s, so that rounding in the
    // summed time cannot end the loop too early.
    for (float t = 0; t < AuthenticationManager::kSignInStallSeconds + 1; t += 0.02f) run.app.Step(0.02f);
    EXPECT_TRUE(run.OptionsShown());
    EXPECT_FALSE(run.LoadingShown());
    // Running out of time must not count as success: the player is back at the choices and still
    // signed out.
    EXPECT_FALSE(run.auth().isSignedIn);
}

}  // namespace
