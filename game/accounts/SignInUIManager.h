#pragma once

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "game/app/ui/View.h"

// The sign-in options panel of "SignIn" (guest button and the store's sign-in button). The first
// instance registers; it shows the game-services button on phone-store builds, the desktop-store
// button on desktop-store builds, otherwise neither.
class SignInUIManager : public engine::Behaviour {
public:
    static engine::Ref<SignInUIManager>& Instance();

    engine::Ref<View> signInOptionsPanel;
    engine::Ref<engine::Button> playGamesSignInButton;
    engine::Ref<engine::Button> steamSignInButton;

    void Awake() override;
    void Start() override;
};
