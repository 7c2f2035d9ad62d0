/*
 * Probes a web address in an endless loop, reports each failure through the panel and
 * onInternetCrash, and leads the player back to sign-in on retry. The loop and the retry button
 * share only lastInternetStatus: one writes it, the other reads it. Awake settles targetURL before
 * Start launches the loop.
 */
#include "game/matchmaking/InternetConnectionChecker.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/web/WebRequest.h"
#include "game/app/BuildConfiguration.h"
#include "game/app/GameManager.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/View.h"

engine::Ref<InternetConnectionChecker>& InternetConnectionChecker::Instance() {
    return engine::App::Current().Instance<InternetConnectionChecker>();
}

void InternetConnectionChecker::Awake() {
    // One checker for the whole run: the copy a later "Menu" brings goes at once.
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    if (!transform().parent()) app().DontDestroyOnLoad(gameObject());
    if (targetURL.empty()) targetURL = BuildConfiguration::Current().connectivityProbeUrl;
    if (targetURL.empty()) targetURL = kDefaultTargetURL;
}

void InternetConnectionChecker::Start() {
    waitForSeconds = checkInterval;
    StartCoroutine(CheckInternetConnection());
}

engine::Coroutine InternetConnectionChecker::CheckInternetConnection() {
    // Read once per round: clearing the flag lets the running probe and its pause finish, and
    // setting it again does not revive an ended loop.
    while (checkInternet) {
        // No time limit: a probe ends when the network answers or gives up.
        const engine::WebResponse response = co_await engine::web::Head(app(), targetURL, 0);
        lastInternetStatus = response.success();
        if (!lastInternetStatus) ShowConnectionLostScreen();
        co_await engine::WaitForSeconds(waitForSeconds);
    }
}

// Leaves lastInternetStatus alone, so after a call for another reason retry still goes by the last
// probe. The event is raised even without a panel.
void InternetConnectionChecker::ShowConnectionLostScreen() {
    ShowPanel(true);
    Utils::DebugLog("Internet connection is lost! Reload game.");
    onInternetCrash.Raise();
}

void InternetConnectionChecker::ShowPanel(bool show) {
    View* panel = noInternetPanel.Get();
    if (!panel) return;
    if (show)
        panel->Show();
    else
        panel->Hide();
}

void InternetConnectionChecker::OnRetryButtonPressed() {
    // The status starts as false, so retry is also refused until the first probe has succeeded.
    if (!lastInternetStatus) {
        Utils::DebugLog("Internet not available");
        return;
    }
    ShowPanel(false);
    GameManager* game = GameManager::Instance().Get();
    if (!game) {
        app().sceneManager().LoadScene(Utils::SIGNIN_SCENE);
        return;
    }
    // The sign-in sequence runs here, not on the menu's manager, which the scene change destroys.
    StartCoroutine(LoadSignInScene(engine::Ref<GameManager>(*game)));
}

engine::Coroutine InternetConnectionChecker::LoadSignInScene(engine::Ref<GameManager> game) {
    co_await engine::WaitForSeconds(0.1f);
    // Looked up again because the manager may have gone during the wait; the scene loads either
    // way.
    if (GameManager* manager = game.Get()) manager->DestroyManagers();
    co_await engine::WaitForSeconds(0.1f);
    app().sceneManager().LoadScene(Utils::SIGNIN_SCENE);
}
