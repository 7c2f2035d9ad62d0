/*
 * Takes a player from start-up to being signed in. SignIn chooses a path from the build type, the
 * stored session token and the ANONYMOUS_KEY preference: carry on with an open session, sign in
 * anonymously, use the game services, or leave the choice to a panel. Successful paths meet in
 * OnSignedIn, whose coroutine settles the name and guest state and raises onSignedIn last.
 * Exceptions kept by the coroutines go through HandleFailure, which normally ends in
 * ReturnToSignInPanel. A stall timer runs alongside and must be cancelled wherever an attempt
 * ends.
 */
#include "game/accounts/AuthenticationManager.h"

#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "game/accounts/SignInUIManager.h"
#include "game/accounts/TesterAuthentication.h"
#include "game/app/GameConfiguration.h"
#include "game/app/GameLoader.h"
#include "game/app/Registration.h"
#include "game/app/ui/Toast.h"
#include "game/match/NetworkGameManager.h"
#include "services/Services.h"

namespace {

constexpr float kToastSeconds = 2;
constexpr float kManualSignInDelay = 0.2f;
constexpr const char* kStallInvoke = "SignInStall";

// Shows a sign-in panel at once, also while its fade-out from the start of the sign-in still runs
// (a fading view counts as open and would ignore a plain Show, then close).
void ShowAtOnce(View& view) {
    if (auto* group = view.GetComponent<engine::CanvasGroup>()) {
        // The fade has to be stopped before alpha is set, or its next step would overwrite the 1
        // and go on fading the panel out.
        engine::Tween::Kill(*group);
        group->alpha = 1;
    }
    view.ForceShow();
}

using services::AuthenticationErrorCode;

}  // namespace

engine::Ref<AuthenticationManager>& AuthenticationManager::Instance() {
    return engine::App::Current().Instance<AuthenticationManager>();
}

void AuthenticationManager::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

// Cuts at the first '#': "Ann#1234" gives "Ann". Without one, find returns npos and substr keeps
// the whole name.
std::string AuthenticationManager::NameWithoutSuffix(const std::string& serviceName) {
    return serviceName.substr(0, serviceName.find('#'));
}

services::Services* AuthenticationManager::FindServices() {
    return services::Services::Find(app());
}

void AuthenticationManager::SignIn() {
    services::Services* services = FindServices();
    if (!services) return;
    services::AuthenticationService& auth = services->Authentication();
    // SignIn can run more than once on this object; the flag keeps OnSignOut from being added
    // again and running several times per sign-out.
    if (!signedOutSubscribed_) {
        auth.signedOut.Add(this, [this] { OnSignOut(); });
        signedOutSubscribed_ = true;
    }
    if (auth.IsSignedIn()) {
        OnSignedIn();
        return;
    }
    GameConfiguration* config = GameConfiguration::Instance().Get();
    // Without a configuration the build is treated as production, so the tester panel stays out of
    // reach.
    auto type = config ? config->buildType() : GameConfiguration::BUILD_TYPE::PRODUCTION;
    isProductionBuild = type == GameConfiguration::BUILD_TYPE::PRODUCTION;
    bool tokenStored = auth.SessionTokenExists();
    if (!isProductionBuild) {
        // Outside production the stored token alone decides: with one the anonymous sign-in starts
        // at once, without one the tester panel opens with no log-out button.
        if (tokenStored) {
            SignInAnonymously();
            return;
        }
        if (auto* loader = GameLoader::Instance().Get()) loader->HideLoadingScreen();
        ShowTesterPanel(false);
        return;
    }
    // In production a token is not enough, because a game-services player may have one too. The
    // key tells them apart: GuestRoutine sets it to 1, and CodeSignInRoutine and OnSignOut delete
    // it. A token without the key goes on to the game services below.
    if (tokenStored && app().prefs().GetInt(ANONYMOUS_KEY, 0) == 1) {
        SignInAnonymously();
        return;
    }
    if (config && config->isPlayStoreBuild()) {
        SignInUIManager* ui = SignInUIManager::Instance().Get();
        if (ui && ui->signInOptionsPanel) ui->signInOptionsPanel->Hide();
        ShowSigningIn();
        services->Games().Activate();
        // The manager and the services are passed as arguments so that they are stored in the
        // coroutine's frame; this temporary lambda no longer exists when the wait ends.
        StartCoroutine([](AuthenticationManager* self, services::Services* s) -> engine::Coroutine {
            services::SignInStatus status = co_await s->Games().Authenticate();
            self->ProcessAuthentication(status);
        }(this, services));
        // The button serves the retry. If the automatic attempt fails, GameServicesRoutine shows
        // the options panel again, and a tap then goes through ManuallyAuthenticate into the same
        // ProcessAuthentication.
        if (ui && ui->playGamesSignInButton) {
            engine::Button& button = *ui->playGamesSignInButton;
            // SignIn may have wired this button before; without the clear, one tap would start
            // several attempts.
            button.onClick.Clear();
            button.onClick.Add(this, [this] {
                SignInUIManager* panelOwner = SignInUIManager::Instance().Get();
                if (panelOwner && panelOwner->signInOptionsPanel) panelOwner->signInOptionsPanel->Hide();
                ShowSigningIn();
                Invoke([this] { ManuallyAuthenticate(); }, kManualSignInDelay);
            });
        }
    }
    // Any other production build leaves the options panel, which the scene shows, to the player.
}

void AuthenticationManager::ShowSigningIn() {
    if (auto* loader = GameLoader::Instance().Get()) loader->ShowLoadingScreen(SIGNING_IN_TEXT);
    WatchForStall();
}

void AuthenticationManager::WatchForStall() {
    // A sign-in step that never answers must not leave the loading panel up for ever.
    CancelInvoke(kStallInvoke);
    // The earlier timer is cancelled first, so one is pending at a time and each call grants the
    // full kSignInStallSeconds again.
    Invoke(
        kStallInvoke,
        [this] {
            if (isSignedIn) return;
            app().log().Warning("Signing in took too long");
            Toast::Show("Signing in is taking too long. Please try again.", kToastSeconds);
            // Stops the waiting routines before the panel returns, so that a late answer cannot
            // carry on the abandoned attempt while the player is choosing again.
            StopAllCoroutines();
            ReturnToSignInPanel(false);
        },
        kSignInStallSeconds);
}

void AuthenticationManager::SignInAnonymously() {
    SignInUIManager* ui = SignInUIManager::Instance().Get();
    if (ui && ui->signInOptionsPanel) ui->signInOptionsPanel->Hide();
    ShowSigningIn();
    StartCoroutine(GuestRoutine());
}

engine::Coroutine AuthenticationManager::GuestRoutine() {
    services::Services* services = FindServices();
    if (!services) co_return;
    // The exception is carried out of the handler with its real type intact, so HandleFailure can
    // rethrow it and sort it by type.
    std::exception_ptr failure;
    try {
        co_await services->Authentication().SignInAnonymously();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HandleFailure(failure);
        co_return;
    }
    // Written only after success, so a failed attempt does not make the next start treat the
    // player as a returning guest.
    app().prefs().SetInt(ANONYMOUS_KEY, 1);
    OnSignedIn();
}

void AuthenticationManager::ManuallyAuthenticate() {
    services::Services* services = FindServices();
    if (!services) return;
    StartCoroutine([](AuthenticationManager* self, services::Services* s) -> engine::Coroutine {
        services::SignInStatus status = co_await s->Games().ManuallyAuthenticate();
        self->ProcessAuthentication(status);
    }(this, services));
}

void AuthenticationManager::ProcessAuthentication(services::SignInStatus status) {
    StartCoroutine(GameServicesRoutine(status));
}

engine::Coroutine AuthenticationManager::GameServicesRoutine(services::SignInStatus status) {
    services::Services* services = FindServices();
    if (!services) co_return;
    // A refusal arrives here as a status and not as an exception, so this branch does its own
    // clean-up and bypasses HandleFailure. It shows no toast, just the options again.
    if (status != services::SignInStatus::Success) {
        app().log().Warning("Game services sign-in failed: " +
                            std::string(services::SignInStatusName(status)));
        // Left running, the timer would later report a stall over the options panel although the
        // attempt has already ended.
        CancelInvoke(kStallInvoke);
        if (auto* loader = GameLoader::Instance().Get()) loader->HideLoadingScreen();
        ShowSignInOptions();
        co_return;
    }
    // The code is a credential: it is passed on, never logged or shown.
    std::string code = co_await services->Games().RequestServerSideAccess(true);
    SignInWithGooglePlayGamesAsync(std::move(code));
}

void AuthenticationManager::SignInWithGooglePlayGamesAsync(std::string serverAccessCode) {
    StartCoroutine(CodeSignInRoutine(std::move(serverAccessCode)));
}

engine::Coroutine AuthenticationManager::CodeSignInRoutine(std::string serverAccessCode) {
    services::Services* services = FindServices();
    if (!services) co_return;
    std::exception_ptr failure;
    try {
        co_await services->Authentication().SignInWithGameServices(serverAccessCode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HandleFailure(failure);
        co_return;
    }
    app().log().Info("SignIn is successful.");
    // Removes a mark left by an earlier guest session, which would otherwise send the next start
    // down the anonymous path.
    app().prefs().DeleteKey(ANONYMOUS_KEY);
    // Must be set before OnSignedIn, because PostSignInRoutine reads it to decide whether to take
    // over the game-services display name.
    isSignedInUsingPlayGames = true;
    OnSignedIn();
}

void AuthenticationManager::OnSignedIn() {
    // Restarts the timer, giving the name requests that follow their own full time limit.
    WatchForStall();
    StartCoroutine(PostSignInRoutine());
}

engine::Coroutine AuthenticationManager::PostSignInRoutine() {
    services::Services* services = FindServices();
    if (!services) co_return;
    services::AuthenticationService& auth = services->Authentication();
    try {
        std::string name = co_await auth.GetPlayerName(true);
        playerName = NameWithoutSuffix(name);
    } catch (const services::RequestFailedException&) {
        // A failed name request does not stop the sign-in: it is only flagged, and playerName
        // keeps its previous value.
        isNameReqError = true;
    }
    NetworkGameManager::localPlayerAuthId() = auth.PlayerId();
    // For other sign-ins the name stays empty, which makes UpdatePlayerName return without sending
    // a request.
    std::string newName = isSignedInUsingPlayGames ? services->Games().UserDisplayName() : std::string();
    std::exception_ptr failure;
    try {
        co_await UpdatePlayerName(newName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The sign-in cannot complete; the player gets the sign-in choices back.
        HandleFailure(failure);
        co_return;
    }
    // Both conditions must hold, so a tester build never marks its player as a guest, even when
    // the account has no linked identity.
    isUserAnonymous = auth.LinkedIdentities().empty() && isProductionBuild;
    app().log().Info("Signed in " + auth.PlayerId() + " Player name " + playerName + " is Anonymous " +
                     (isUserAnonymous ? "True" : "False"));
    CancelInvoke(kStallInvoke);
    // The flag is set and the name and guest state are settled before the event is raised, so
    // listeners can read them straight away.
    isSignedIn = true;
    onSignedIn.Raise();
}

engine::Task<void> AuthenticationManager::UpdatePlayerName(std::string newName) {
    // These names need no request. The comparison is with playerName after its suffix was cut, so
    // "Ann" stored as "Ann#1234" counts as unchanged.
    if (newName == "Uninitialized" || newName.empty() || newName == playerName) co_return;
    app().log().Info("Updating name from " + playerName + " to " + newName);
    playerName = newName;
    services::Services* services = FindServices();
    if (!services) co_return;
    // Nothing of this component is touched after the wait: it may be gone by then.
    co_await services->Authentication().UpdatePlayerName(newName);
}

void AuthenticationManager::SignOut() {
    isSignedIn = false;
    // The preference is not touched here; OnSignOut, subscribed in SignIn, deletes it when the
    // service raises signedOut.
    if (services::Services* services = FindServices()) services->Authentication().SignOut(true);
}

void AuthenticationManager::OnSignOut() {
    app().log().Info("Player signed out!");
    app().prefs().DeleteKey(ANONYMOUS_KEY);
}

void AuthenticationManager::HandleFailure(std::exception_ptr error) {
    try {
        // The pointer must not be null, which rethrow_exception does not allow; the callers test
        // it first. Rethrowing lets the handlers below pick the treatment by type.
        std::rethrow_exception(error);
    } catch (const services::AuthenticationException& e) {
        OnAuthenticationException(e);
    } catch (const services::RequestFailedException& e) {
        OnRequestFailedException(e);
    } catch (const std::exception& e) {
        app().log().Error(std::string("Sign-in failed: ") + e.what());
        ReturnToSignInPanel(false);
    }
}

void AuthenticationManager::OnAuthenticationException(const services::AuthenticationException& error) {
    Toast::Show(error.message(), kToastSeconds);
    app().log().Info("AUTH EXCEPTION " + std::to_string(error.errorCode()) + " " + error.what());
    switch (error.code()) {
        case AuthenticationErrorCode::AlreadySignedIn:
            app().log().Info("The player is already signed in.");
            // Being signed in already counts as success: in production this leads back into
            // OnSignedIn, not to the options panel. The other codes break out of the switch and
            // end in the failure return at the bottom.
            ReturnToSignInPanel(true);
            return;
        case AuthenticationErrorCode::AlreadyLinked:
            app().log().Error("This user is already linked with another account. Log in instead.");
            break;
        case AuthenticationErrorCode::BannedUser:
            app().log().Info("The player is banned!");
            break;
        case AuthenticationErrorCode::InvalidSessionToken:
            app().log().Info("INVALID SESSION TOKEN");
            // A stored session that no longer works must not lock the player out: forget it so the
            // sign-in options start afresh.
            if (services::Services* services = FindServices()) services->Authentication().SignOut(true);
            app().prefs().DeleteKey(ANONYMOUS_KEY);
            break;
        default:
            break;
    }
    // Comes after the sign-out for an invalid token, since outside production the next method asks
    // whether a token still exists to decide on the log-out button.
    ReturnToSignInPanel(false);
}

void AuthenticationManager::OnRequestFailedException(const services::RequestFailedException& error) {
    Toast::Show(error.message(), kToastSeconds);
    app().log().Info("REQ FAILED EXCEPTION " + std::to_string(error.errorCode()));
    ReturnToSignInPanel(false);
}

void AuthenticationManager::ReturnToSignInPanel(bool signedIn) {
    // Comes first because the signed-in branch below calls OnSignedIn, which starts a new timer;
    // cancelling afterwards would remove that one.
    CancelInvoke(kStallInvoke);
    if (auto* loader = GameLoader::Instance().Get()) loader->HideLoadingScreen();
    if (isProductionBuild) {
        if (signedIn)
            OnSignedIn();
        else
            ShowSignInOptions();
        return;
    }
    services::Services* services = FindServices();
    // Testers get the panel even when signed in. The log-out button shows if they are signed in or
    // a token is stored, so they can drop that session and use another account.
    bool tokenStored = services && services->Authentication().SessionTokenExists();
    ShowTesterPanel(signedIn || tokenStored);
}

void AuthenticationManager::ShowSignInOptions() {
    SignInUIManager* ui = SignInUIManager::Instance().Get();
    if (ui && ui->signInOptionsPanel) ShowAtOnce(*ui->signInOptionsPanel);
}

void AuthenticationManager::ShowTesterPanel(bool showLogOut) {
    TesterAuthentication* tester = TesterAuthentication::Instance().Get();
    if (!tester) return;
    // The panel and the button are handled separately, so either can be left unassigned without
    // affecting the other.
    if (auto* panel = tester->testerSignInPanel.Get()) ShowAtOnce(*panel);
    if (auto* button = tester->logOutButton.Get()) button->gameObject().SetActive(showLogOut);
}
