/*
 * Hooks the account features into the sign-in and menu scenes. Registration builds no objects
 * itself: it hands functions to the scene manager, which runs them when the scene in question is
 * built. The sign-in scene gets the services object, push messaging and the panels; the menu gets
 * the lobby handler and the economy. The sign-in buttons hold no reference to the session and look
 * up the AuthenticationManager instance at each click.
 */
#include "content/Content.h"
#include "content/Scenes.h"
#include "content/accounts/MenuEconomy.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/InputField.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/FirebaseHandler.h"
#include "game/accounts/LobbyHandler.h"
#include "game/accounts/ServicesHandler.h"
#include "game/accounts/SignInUIManager.h"
#include "game/accounts/TesterAuthentication.h"
#include "game/app/BuildConfiguration.h"
#include "game/app/Utils.h"

namespace content {
namespace {

// Sign-in state and cloud records live with the services object from sign-in to sign-out.
void AddServicesObject(engine::App& app) {
    engine::GameObject& services = app.CreateGameObject("ServicesHandler");
    services.AddComponent<ServicesHandler>();
    services.AddComponent<AuthenticationManager>();
    services.AddComponent<DatabaseHandler>();
}

// Push messaging, for the time of the sign-in scene.
void AddPushMessaging(engine::App& app) {
    app.CreateGameObject("PushMessaging").AddComponent<FirebaseHandler>();
}

// Makes the field at the one size the tester form uses and returns it, so that the caller can
// still change its content type.
engine::InputField& TextInput(engine::App& app, engine::GameObject& parent, const std::string& name,
                              engine::Vector2 position) {
    engine::GameObject& object = ui::Element(app, parent, name, {500, 70}, position);
    return object.AddComponent<engine::InputField>();
}

// The guest and store buttons (shown on production builds) and the tester panel (test builds).
void AddSignInPanels(engine::App& app, SignInScene& scene) {
    // Read once, while the scene is being built, and passed as the panel's last argument, which
    // decides whether it starts open.
    bool production = BuildConfiguration::Current().buildType == BuildConfiguration::BuildType::PRODUCTION;
    View& options =
        ui::Panel(app, scene.panels, "SignInOptionsPanel", View::Animations::FADE_ONLY, false, production);
    engine::GameObject& optionsContent = ui::Content(options);
    engine::Button& guest = ui::Button(app, optionsContent, "GuestButton", "PLAY AS GUEST", {0, 60});
    // Both store buttons take the same place, so at most one of them may be visible at a time. The
    // sign-in manager receives both.
    engine::Button& playGames = ui::Button(app, optionsContent, "PlayGamesButton", "SIGN IN", {0, -60});
    engine::Button& steam = ui::Button(app, optionsContent, "SteamButton", "SIGN IN", {0, -60});
    // The managers live beside the panels: a closed panel's object is inactive and wakes nothing.
    engine::GameObject& managers = app.CreateGameObject("SignInUI", &scene.canvas.transform());
    auto& signInUi = managers.AddComponent<SignInUIManager>();
    signInUi.signInOptionsPanel = engine::Ref<View>(options);
    signInUi.playGamesSignInButton = engine::Ref<engine::Button>(playGames);
    signInUi.steamSignInButton = engine::Ref<engine::Button>(steam);
    // The instance is fetched when the button is clicked, not when it is built, and a click does
    // nothing if there is none at that moment.
    guest.onClick.Add(&signInUi, [] {
        if (auto* auth = AuthenticationManager::Instance().Get()) auth->SignInAnonymously();
    });
    steam.onClick.Add(&signInUi, [] {
        if (auto* auth = AuthenticationManager::Instance().Get()) auth->LoginWithSteam();
    });

    View& tester = ui::Panel(app, scene.panels, "TesterSignInPanel", View::Animations::FADE_ONLY, false);
    engine::GameObject& testerContent = ui::Content(tester);
    auto& testerAuth = managers.AddComponent<TesterAuthentication>();
    testerAuth.testerSignInPanel = engine::Ref<View>(tester);
    testerAuth.titleText =
        engine::Ref<engine::Text>(ui::Label(app, testerContent, "TitleText", "", {0, 220}));
    testerAuth.versionText =
        engine::Ref<engine::Text>(ui::Label(app, testerContent, "VersionText", "", {0, 160}));
    testerAuth.usernameField =
        engine::Ref<engine::InputField>(TextInput(app, testerContent, "UsernameField", {0, 80}));
    // Kept in a variable, unlike the username field, because its content type has to be set before
    // it is handed over.
    engine::InputField& password = TextInput(app, testerContent, "PasswordField", {0, 0});
    password.contentType = engine::InputContentType::Password;
    testerAuth.passwordField = engine::Ref<engine::InputField>(password);
    testerAuth.loginButton =
        engine::Ref<engine::Button>(ui::Button(app, testerContent, "LoginButton", "LOGIN", {-160, -100}));
    testerAuth.registerButton = engine::Ref<engine::Button>(
        ui::Button(app, testerContent, "RegisterButton", "REGISTER", {160, -100}));
    engine::Button& logOut = ui::Button(app, testerContent, "LogOutButton", "LOG OUT", {0, -200});
    // Hides just this button, not the panel around it. The tester component holds a reference to
    // it, which still reaches the object while it is inactive.
    logOut.gameObject().SetActive(false);
    testerAuth.logOutButton = engine::Ref<engine::Button>(logOut);
    logOut.onClick.Add(&testerAuth, [] {
        if (auto* auth = AuthenticationManager::Instance().Get()) auth->SignOut();
    });
}

// The lobby map choice, kept for the whole run; the copies of later visits give way to the first.
void AddLobbyHandler(engine::App& app) {
    app.CreateGameObject("LobbyHandler").AddComponent<LobbyHandler>();
}

}  // namespace

// The plain extensions take only the App, while the typed ones also receive the handle that the
// scene's builder provides, so the type named here has to be the one that builder hands out.
void RegisterAccountsContent(engine::App& app) {
    app.sceneManager().ExtendScene(Utils::SIGNIN_SCENE, AddServicesObject);
    app.sceneManager().ExtendScene(Utils::SIGNIN_SCENE, AddPushMessaging);
    app.sceneManager().ExtendScene<SignInScene>(Utils::SIGNIN_SCENE, AddSignInPanels);
    app.sceneManager().ExtendScene(Utils::MENU_SCENE, AddLobbyHandler);
    // Done once here and not inside the menu's extension, which runs again on every visit to the
    // menu. The lists that the extension builds refer to these templates by name.
    RegisterShopTemplates(app);
    app.sceneManager().ExtendScene<MenuScene>(Utils::MENU_SCENE, AddMenuEconomy);
}

}  // namespace content
