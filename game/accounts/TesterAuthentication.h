#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"

// The username and password panel of test builds. The first instance registers. Registering is
// offered on DEVELOPER builds only.
class TesterAuthentication : public engine::Behaviour {
public:
    static constexpr const char* EMPTY_FIELDS_TEXT = "Empty Fields!";

    static engine::Ref<TesterAuthentication>& Instance();

    engine::Ref<View> testerSignInPanel;
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> versionText;
    engine::Ref<engine::InputField> usernameField;
    engine::Ref<engine::InputField> passwordField;
    engine::Ref<engine::Button> registerButton;
    engine::Ref<engine::Button> loginButton;
    engine::Ref<engine::Button> logOutButton;

    void Awake() override;
    void Start() override;

    // Login (false) and register (true). The password is never logged or shown.
    void SignIn(bool isRegister);
    void OpenURL(const std::string& address);

private:
    engine::Coroutine SignInRoutine(std::string username, std::string password, bool isRegister);
    void OnSignedIn();
};
