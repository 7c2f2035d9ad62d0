/*
 * Covers a guest who links to, or switches to, a game services account. LinkingWorld signs a guest
 * in, builds the menu objects by hand and hands them to an AccountLinker; the tests then call the
 * linker's methods and step the app until a toast, panel, log line or scene shows the outcome.
 * Linking keeps the player id, while switching deletes the guest and signs in anew, so the tests
 * compare ids before and after. Two worlds can share one backend, which is how an already taken
 * account is set up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "game/accounts/AccountLinker.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/app/GameConfiguration.h"
#include "game/app/GameManager.h"
#include "game/app/ui/Toast.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/embedded/SimulatedGameServices.h"
#include "tests/accounts/AccountsWorld.h"

namespace {

using accountstest::Await;
using accountstest::ClientWorld;

// Game services whose server access code the sign-in service refuses.
struct UnusableCodeGameServices : services::embedded::SimulatedGameServices {
    using SimulatedGameServices::SimulatedGameServices;
    // Overrides just this request, so the rest of the simulated services works as usual and the
    // failure comes when the code is used to sign in.
    engine::Task<std::string> RequestServerSideAccess(bool) override {
        return engine::Task<std::string>::FromResult("not-a-code");
    }
};

// Builds options whose factory makes game services for the fixed account "g1", shown as "Robin".
// Because that account is the same in each world, two worlds on one backend compete for the same
// identity.
services::ServicesOptions GameServicesAccount(std::shared_ptr<services::backend::ServicesBackend> backend,
                                              bool unusableCode) {
    services::ServicesOptions options;
    options.backend = std::move(backend);
    // Captures the flag by value, since the factory is called after this function has returned.
    options.makeGameServices = [unusableCode](engine::App& a,
                                              std::shared_ptr<services::backend::ServicesBackend> b,
                                              std::function<double()> clock) {
        services::embedded::SimulatedGameServicesAccount account{"g1", "Robin"};
        // Both branches wrap the result in the base pointer type explicitly; a lambda without a
        // declared return type needs the same type from each return.
        if (unusableCode)
            return std::unique_ptr<services::GameServices>(std::make_unique<UnusableCodeGameServices>(
                a, services::embedded::EmbeddedMinterOf(b), std::move(clock), account));
        return std::unique_ptr<services::GameServices>(
            std::make_unique<services::embedded::SimulatedGameServices>(
                a, services::embedded::EmbeddedMinterOf(b), std::move(clock), account));
    };
    return options;
}

// A signed-in guest in the menu of a phone-store build, with the linking offer.
struct LinkingWorld : ClientWorld {
    AuthenticationManager* auth = nullptr;
    AccountLinker* linker = nullptr;
    View* exists = nullptr;
    View* confirm = nullptr;

    // Takes a backend to share with another world, and a flag that makes the server access code
    // unusable. The guest is signed in and marked before the menu exists, so the linker first runs
    // with a guest already present.
    explicit LinkingWorld(std::shared_ptr<services::backend::ServicesBackend> backend = {},
                          bool unusableCode = false)
        : ClientWorld(GameServicesAccount(std::move(backend), unusableCode)) {
        // The scenes are empty: the tests look at which scene is active, not at what is in it.
        app.sceneManager().RegisterScene("Menu", [](engine::App&) {});
        app.sceneManager().RegisterScene("SignIn", [](engine::App&) {});
        Await(app, services().Authentication().SignInAnonymously());
        // Set by hand because the sign-in above goes straight to the service and not through
        // AuthenticationManager. The tests later check that a link or a switch removes this mark.
        app.prefs().SetInt(AuthenticationManager::ANONYMOUS_KEY, 1);
        auto& config = app.CreateGameObject("Config").AddComponent<GameConfiguration>();
        config.SetPlayStoreBuild(true);
        engine::GameObject& keep = app.CreateGameObject("Services");
        // Keeps the AuthenticationManager alive when a scene load replaces the menu, as happens
        // when a failed switch goes to "SignIn".
        app.DontDestroyOnLoad(keep);
        auth = &keep.AddComponent<AuthenticationManager>();
        auth->isUserAnonymous = true;
        engine::GameObject& menu = app.CreateGameObject("Menu");
        exists = &Panel(menu, "Exists");
        confirm = &Panel(menu, "Confirm");
        linker = &menu.AddComponent<AccountLinker>();
        linker->accountAlreadyExistsPanel = engine::Ref<View>(*exists);
        linker->switchConfirmPanel = engine::Ref<View>(*confirm);
        linker->menuSignInButton = engine::Ref<engine::Button>(
            app.CreateGameObject("SignInButton", &menu.transform()).AddComponent<engine::Button>());
        // The panels and the button are assigned before this first step, so the linker does not
        // run with empty references.
        Step();
    }
    // Makes a panel with a "Content" child and leaves it inactive, so a test that later finds it
    // active knows that it was opened during the test.
    View& Panel(engine::GameObject& parent, const std::string& name) {
        engine::GameObject& panel = app.CreateGameObject(name, &parent.transform());
        app.CreateGameObject("Content", &panel.transform());
        View& view = panel.AddComponent<View>();
        panel.SetActive(false);
        return view;
    }
};

TEST(Linking, ALinkKeepsTheGuestAccountAndASecondGuestFindsTheAccountTaken) {
    LinkingWorld world;
    const std::string guestId = world.services().Authentication().PlayerId();
    EXPECT_TRUE(world.linker->menuSignInButton->gameObject().activeSelf());
    world.linker->LinkWithPlayGames();
    ASSERT_TRUE(world.StepUntil([] { return Toast::currentText() == "Account linked successfully!"; }));
    EXPECT_EQ(world.services().Authentication().PlayerId(), guestId) << "the same account, with its records";
    EXPECT_FALSE(world.auth->isUserAnonymous);
    EXPECT_FALSE(world.app.prefs().HasKey(AuthenticationManager::ANONYMOUS_KEY));
    EXPECT_EQ(world.auth->playerName, "Robin");

    // A second client with its own guest on the first world's backend. "g1" already belongs to the
    // first guest there, so this link must be refused and the existing-account panel shown.
    LinkingWorld other(world.services().backend());
    other.linker->LinkWithPlayGames();
    ASSERT_TRUE(other.StepUntil([&] { return other.exists->gameObject().activeSelf(); }));
    // A refused link leaves the second player as the guest they were.
    EXPECT_TRUE(other.auth->isUserAnonymous);
}

TEST(Linking, TheSwitchAsksFirstThenReplacesTheGuestWithTheGameServicesAccount) {
    LinkingWorld world;
    const std::string guestId = world.services().Authentication().PlayerId();
    world.linker->LoadPlayGamesAccount();
    // Gives a switch that wrongly starts without the answer some steps in which to show itself.
    world.Step(3);
    EXPECT_TRUE(world.confirm->gameObject().activeSelf());
    EXPECT_EQ(world.services().Authentication().PlayerId(), guestId) << "nothing happens before the answer";

    // Capturing starts just before the confirmation, so the success line waited for below belongs
    // to the switch.
    engine::LogCapture log(world.app.log());
    world.linker->ConfirmLoadPlayGamesAccount();
    ASSERT_TRUE(world.StepUntil([&] { return log.Contains("SignIn is successful."); }));
    EXPECT_NE(world.services().Authentication().PlayerId(), guestId);
    // A different id alone could also be a fresh guest. A linked identity shows that the new
    // session belongs to the game services account.
    EXPECT_FALSE(world.services().Authentication().LinkedIdentities().empty());
    EXPECT_FALSE(world.app.prefs().HasKey(AuthenticationManager::ANONYMOUS_KEY));
}

TEST(Linking, ASwitchWhoseSignInFailsAfterTheGuestWasDeletedReturnsToSignIn) {
    // Uses no shared backend and an unusable code, so the sign-in that follows the guest's
    // deletion fails.
    LinkingWorld world({}, true);
    world.app.CreateGameObject("GameManager").AddComponent<GameManager>();
    world.Step();
    world.linker->ConfirmLoadPlayGamesAccount();
    // The guest is already deleted when the sign-in fails, so there is no session to fall back to
    // and the player has to end up in the sign-in scene.
    ASSERT_TRUE(world.StepUntil([&] { return world.app.sceneManager().activeSceneName() == "SignIn"; }));
    EXPECT_FALSE(world.services().Authentication().IsSignedIn());
    EXPECT_FALSE(world.services().Authentication().SessionTokenExists()) << "the guest account is gone";
}

}  // namespace
