#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "game/app/ui/View.h"
#include "services/GameServices.h"

// The menu's offer to a guest on phone-store builds: link the guest account to the game-services
// account (keeping its records), or give the guest account up for the game-services account's own
// progress (a switch, asked to be confirmed first since the guest account is deleted). The first
// instance registers.
class AccountLinker : public engine::Behaviour {
public:
    static engine::Ref<AccountLinker>& Instance();

    engine::Ref<engine::Button> playGamesButton;
    engine::Ref<engine::Button> steamLoginButton;
    engine::Ref<engine::Button> menuSignInButton;
    engine::Ref<engine::Button> loadProgressButton;
    engine::Ref<View> menuSignInPanel;
    engine::Ref<View> accountAlreadyExistsPanel;
    // The question before a switch; its button runs ConfirmLoadPlayGamesAccount.
    engine::Ref<View> switchConfirmPanel;
    engine::Ref<engine::Button> confirmSwitchButton;
    bool isSigningIn = false;  // the game-services sign-in in progress is for a switch

    void Awake() override;
    void Start() override;

    void LinkWithPlayGames();
    // Asks for confirmation of the switch.
    void LoadPlayGamesAccount();
    void ConfirmLoadPlayGamesAccount();
    void ProcessAuthentication(services::SignInStatus status);
    void LinkWithGooglePlayGamesAsync(std::string serverAccessCode);
    void SignInWithGooglePlayGamesAsync(std::string serverAccessCode);

private:
    void StartGameServicesSignIn(const std::string& loadingText, bool forSwitch);
    engine::Coroutine AuthenticateRoutine();
    engine::Coroutine LinkRoutine(std::string serverAccessCode);
    engine::Coroutine SwitchRoutine(std::string serverAccessCode);
    void LeaveAfterFailure(const std::string& message);
};
