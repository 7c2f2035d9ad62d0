#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "services/Exceptions.h"
#include "services/GameServices.h"

namespace services {
class Services;
}

// The player's sign-in state and its flows: silent resume of a stored guest session, guest sign-in
// from the options panel, game-services sign-in on phone-store builds, and the post-sign-in flow that
// fetches the name, publishes the sign-in id and raises onSignedIn. It stays reachable from sign-in
// until sign-out; the first instance registers. Every flow is a coroutine of this component and ends
// with it.
class AuthenticationManager : public engine::Behaviour {
public:
    static constexpr const char* ANONYMOUS_KEY = "a_id";  // 1 after a successful guest sign-in
    static constexpr const char* SIGNING_IN_TEXT = "SIGNING IN";
    // Longest wait for a sign-in step before the player gets the sign-in options back.
    static constexpr float kSignInStallSeconds = 30;

    static engine::Ref<AuthenticationManager>& Instance();

    bool isSignedIn = false;        // the post-sign-in flow has finished
    std::string playerName;         // display name without the service's "#" suffix
    bool isProductionBuild = true;  // set at the start of every sign-in sequence
    bool isUserAnonymous = false;   // the account has no linked external identity
    bool isNameReqError = false;    // the name request of the last sign-in failed
    bool isSignedInUsingPlayGames = false;
    engine::Event<> onSignedIn;  // raised once per completed sign-in

    void Awake() override;

    // The sign-in sequence, run by the services start-up once the services are initialised.
    void SignIn();
    // Guest sign-in; the options panel's guest button.
    void SignInAnonymously();
    void ManuallyAuthenticate();
    void ProcessAuthentication(services::SignInStatus status);
    void SignInWithGooglePlayGamesAsync(std::string serverAccessCode);
    // The post-sign-in flow (also started by the tester panel).
    void OnSignedIn();
    // Sets the name when it is neither "Uninitialized" nor empty and differs from playerName, and
    // sends it to the sign-in service. Touches this component only before its first wait.
    engine::Task<void> UpdatePlayerName(std::string newName);
    void UpdatePlayerNameLocal(const std::string& name) { playerName = name; }
    void UpdateAnonymousStatus(bool anonymous) { isUserAnonymous = anonymous; }
    // Clears isSignedIn and signs out, clearing the stored credentials.
    void SignOut();
    void OnSignOut();
    void OnAuthenticationException(const services::AuthenticationException& error);
    void OnRequestFailedException(const services::RequestFailedException& error);
    // The desktop-store button has no sign-in of its own.
    void LoginWithSteam() {}
    // Back to the sign-in choices after a failure: the options panel, or the tester panel on test
    // builds; on a production build a player who is signed in completes the sign-in instead.
    void ReturnToSignInPanel(bool signedIn);

    // The part of a service name before its first "#" (the whole name when it has none).
    static std::string NameWithoutSuffix(const std::string& serviceName);

private:
    services::Services* FindServices();
    void ShowSigningIn();
    void WatchForStall();
    void ShowSignInOptions();
    void ShowTesterPanel(bool showLogOut);
    engine::Coroutine GuestRoutine();
    engine::Coroutine GameServicesRoutine(services::SignInStatus status);
    engine::Coroutine CodeSignInRoutine(std::string serverAccessCode);
    engine::Coroutine PostSignInRoutine();
    void HandleFailure(std::exception_ptr error);

    bool signedOutSubscribed_ = false;
};
