/*
 * Runs two flows for a guest player that share their first half. Both show a loading screen, sign
 * in to the game services and fetch a server access code; isSigningIn, set when a flow starts,
 * then decides whether the code is linked to the current account or used to replace it. Linking
 * ends by loading the menu, or with a panel if the game-services account already belongs to
 * another player. Switching deletes the guest account before it signs in with the code, which is
 * why a confirmation panel comes first.
 */
#include "game/accounts/AccountLinker.h"

#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/app/GameConfiguration.h"
#include "game/app/GameManager.h"
#include "game/app/Registration.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/app/ui/Toast.h"
#include "services/Services.h"

namespace {

constexpr float kToastSeconds = 2;

// Called on the paths that stay in the current scene; those that go on to load another scene leave
// the loading screen as it is.
void HideLoading() {
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) loading->HideLoadingScreen();
}

}  // namespace

engine::Ref<AccountLinker>& AccountLinker::Instance() {
    return engine::App::Current().Instance<AccountLinker>();
}

void AccountLinker::Awake() {
    RegisterFirstInstance(*this);
}

void AccountLinker::Start() {
    AuthenticationManager* auth = AuthenticationManager::Instance().Get();
    // A missing manager counts as not being a guest, so the button is hidden and nothing gets
    // wired.
    const bool guest = auth && auth->isUserAnonymous;
    if (auto* button = menuSignInButton.Get()) button->gameObject().SetActive(guest);
    if (!guest) return;
    // The offers start out hidden and unwired, and only a Play Store build turns its own back on
    // below. Any other build leaves Start in this state.
    if (auto* button = playGamesButton.Get()) button->gameObject().SetActive(false);
    if (auto* button = steamLoginButton.Get()) button->gameObject().SetActive(false);
    // Drops handlers already on the button, so a click runs just the one added below.
    if (auto* button = loadProgressButton.Get()) button->onClick.Clear();
    GameConfiguration* config = GameConfiguration::Instance().Get();
    if (!(config && config->isPlayStoreBuild())) return;
    if (auto* button = playGamesButton.Get()) {
        button->gameObject().SetActive(true);
        button->onClick.Add(this, [this] { LinkWithPlayGames(); });
    }
    if (auto* button = loadProgressButton.Get())
        button->onClick.Add(this, [this] { LoadPlayGamesAccount(); });
    if (auto* button = confirmSwitchButton.Get())
        button->onClick.Add(this, [this] { ConfirmLoadPlayGamesAccount(); });
}

void AccountLinker::LinkWithPlayGames() {
    StartGameServicesSignIn("Linking Account", false);
}

void AccountLinker::LoadPlayGamesAccount() {
    // Nothing is signed in or deleted yet; that begins when the panel's button runs
    // ConfirmLoadPlayGamesAccount.
    if (auto* panel = switchConfirmPanel.Get()) panel->Show();
}

void AccountLinker::ConfirmLoadPlayGamesAccount() {
    if (auto* panel = switchConfirmPanel.Get()) panel->Hide();
    StartGameServicesSignIn("Getting Account", true);
}

void AccountLinker::StartGameServicesSignIn(const std::string& loadingText, bool forSwitch) {
    services::Services* services = services::Services::Find(app());
    if (!services) return;
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) loading->ShowLoadingScreen(loadingText);
    // Must be set before the coroutine starts, since ProcessAuthentication reads it after the
    // waits to choose between linking and switching.
    isSigningIn = forSwitch;
    services->Games().Activate();
    StartCoroutine(AuthenticateRoutine());
}

engine::Coroutine AccountLinker::AuthenticateRoutine() {
    services::Services* services = services::Services::Find(app());
    if (!services) co_return;
    services::SignInStatus status = co_await services->Games().ManuallyAuthenticate();
    ProcessAuthentication(status);
}

void AccountLinker::ProcessAuthentication(services::SignInStatus status) {
    services::Services* services = services::Services::Find(app());
    if (!services) return;
    if (status != services::SignInStatus::Success) {
        app().log().Info("Game services sign-in failed: " + std::string(services::SignInStatusName(status)));
        HideLoading();
        return;
    }
    // The lambda takes its pointers as parameters instead of capturing them. Parameters are copied
    // into the coroutine's frame, whereas captures live in the lambda object, which is destroyed
    // at the end of this statement while the coroutine may still be waiting.
    StartCoroutine([](AccountLinker* self, services::Services* s) -> engine::Coroutine {
        // The code is a credential: passed on, never logged or shown.
        std::string code = co_await s->Games().RequestServerSideAccess(true);
        if (self->isSigningIn)
            self->SignInWithGooglePlayGamesAsync(std::move(code));
        else
            self->LinkWithGooglePlayGamesAsync(std::move(code));
    }(this, services));
}

void AccountLinker::LinkWithGooglePlayGamesAsync(std::string serverAccessCode) {
    StartCoroutine(LinkRoutine(std::move(serverAccessCode)));
}

// The code is taken by value so that it lives in the coroutine's frame across the wait; a
// reference could outlive the caller's string.
engine::Coroutine AccountLinker::LinkRoutine(std::string serverAccessCode) {
    services::Services* services = services::Services::Find(app());
    if (!services) co_return;
    // The handlers below only record what happened. The outcomes are then dealt with in order:
    // already linked, any other failure, success.
    bool alreadyLinked = false;
    std::string failure;
    try {
        co_await services->Authentication().LinkWithGameServices(serverAccessCode);
    } catch (const services::AuthenticationException& e) {
        alreadyLinked = e.code() == services::AuthenticationErrorCode::AlreadyLinked;
        failure = e.what();
    } catch (const services::RequestFailedException& e) {
        failure = e.what();
    }
    if (alreadyLinked) {
        app().log().Error("This user is already linked with another account. Log in instead.");
        // This exit and the next come before the guest mark is removed, so the player still counts
        // as a guest and may switch accounts instead.
        if (auto* panel = menuSignInPanel.Get()) panel->Hide();
        HideLoading();
        if (auto* panel = accountAlreadyExistsPanel.Get()) panel->Show();
        co_return;
    }
    if (!failure.empty()) {
        LeaveAfterFailure(failure);
        co_return;
    }
    app().log().Info("Linking is successful.");
    // The guest state is kept twice and both copies must change: AuthenticationManager::SignIn
    // reads the stored key at a later sign-in, while Start reads isUserAnonymous when it sets up
    // the buttons.
    app().prefs().DeleteKey(AuthenticationManager::ANONYMOUS_KEY);
    AuthenticationManager* auth = AuthenticationManager::Instance().Get();
    if (auth) auth->isUserAnonymous = false;
    if (auto* button = menuSignInButton.Get()) button->gameObject().SetActive(false);
    if (auth) {
        try {
            co_await auth->UpdatePlayerName(services->Games().UserDisplayName());
        } catch (const services::RequestFailedException& e) {
            app().log().Info(e.what());  // the link stands; the name stays as it was
        }
    }
    Toast::Show("Account linked successfully!", kToastSeconds);
    app().sceneManager().LoadScene("Menu");
}

void AccountLinker::SignInWithGooglePlayGamesAsync(std::string serverAccessCode) {
    StartCoroutine(SwitchRoutine(std::move(serverAccessCode)));
}

engine::Coroutine AccountLinker::SwitchRoutine(std::string serverAccessCode) {
    services::Services* services = services::Services::Find(app());
    if (!services) co_return;
    std::string failure;
    // Separates the two failures that end in the same handler: before the deletion the guest
    // account still exists, after it there is no account to go back to.
    bool deleted = false;
    try {
        app().log().Info("Deleting current account");
        // This cannot be undone. The sign-in must stay after it, as it replaces the account that
        // is signed in now.
        co_await services->Authentication().DeleteAccount();
        deleted = true;
        app().log().Info("Deleted current account");
        co_await services->Authentication().SignInWithGameServices(serverAccessCode);
        app().log().Info("SignIn is successful.");
    } catch (const services::RequestFailedException& e) {
        failure = e.what();
    }
    app().prefs().DeleteKey(AuthenticationManager::ANONYMOUS_KEY);
    // Only a failed deletion stays in this scene. If the deletion succeeds and the sign-in throws,
    // deleted is true and failure is set, so the message is just logged and the sign-in scene
    // loads.
    if (!failure.empty() && !deleted) {
        LeaveAfterFailure(failure);
        co_return;
    }
    if (!failure.empty()) app().log().Info(failure);
    // Signed in: "SignIn" completes the sign-in for the new account. Signed out (the guest account is
    // gone and the sign-in failed): "SignIn" offers the sign-in options again.
    if (GameManager* game = GameManager::Instance().Get()) game->LoadSignInScene();
}

// The detail goes to the log, while the player sees a general message.
void AccountLinker::LeaveAfterFailure(const std::string& message) {
    app().log().Info(message);
    HideLoading();
    Toast::Show("Something went wrong!", kToastSeconds);
}
