/*
 * Turns a typed username and password into a sign-in or a registration with the authentication
 * service and passes the outcome to AuthenticationManager. Start wires both buttons to SignIn,
 * which checks the fields at once and starts SignInRoutine for the waiting part. The routine ends
 * in OnSignedIn on success, or in one of the manager's two exception handlers. The fields are
 * cleared here only on success, so a failed attempt keeps what was typed.
 */
#include "game/accounts/TesterAuthentication.h"

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/app/GameConfiguration.h"
#include "game/app/GameLoader.h"
#include "game/app/Registration.h"
#include "game/app/ui/Toast.h"
#include "services/Services.h"

namespace {

constexpr float kToastSeconds = 2;

// Once a non-blank character is found, the search from the end must find one too, so the length is
// at least 1. For " bob " the first is 1 and the last is 3, giving 3 characters.
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

engine::Ref<TesterAuthentication>& TesterAuthentication::Instance() {
    return engine::App::Current().Instance<TesterAuthentication>();
}

void TesterAuthentication::Awake() {
    RegisterFirstInstance(*this);
}

void TesterAuthentication::Start() {
    GameConfiguration* config = GameConfiguration::Instance().Get();
    // Without a configuration the build counts as PRODUCTION, which keeps the register button
    // hidden and inactive.
    auto type = config ? config->buildType() : GameConfiguration::BUILD_TYPE::PRODUCTION;
    if (auto* text = versionText.Get()) text->text = "Version " + app().application().version;
    if (auto* text = titleText.Get())
        text->text = std::string("WELCOME ") +
                     (type == GameConfiguration::BUILD_TYPE::DEVELOPER ? "DEVELOPER" : "TESTER");
    if (auto* button = loginButton.Get()) button->onClick.Add(this, [this] { SignIn(false); });
    if (auto* button = registerButton.Get()) {
        button->onClick.Add(this, [this] { SignIn(true); });
        bool developer = type == GameConfiguration::BUILD_TYPE::DEVELOPER;
        button->gameObject().SetActive(developer);
        button->interactable = developer;
    }
}

void TesterAuthentication::SignIn(bool isRegister) {
    std::string username = Trimmed(usernameField ? usernameField->text() : std::string());
    std::string password = passwordField ? passwordField->text() : std::string();
    // The password is trimmed for this test alone; the routine gets it as typed, so leading and
    // trailing blanks still count. The username is sent trimmed.
    if (username.empty() || Trimmed(password).empty()) {
        Toast::Show(EMPTY_FIELDS_TEXT, kToastSeconds);
        return;
    }
    if (auto* panel = testerSignInPanel.Get()) panel->Hide();
    StartCoroutine(SignInRoutine(std::move(username), std::move(password), isRegister));
}

// The texts are taken by value because the coroutine outlives the SignIn call whose locals they
// came from.
engine::Coroutine TesterAuthentication::SignInRoutine(std::string username, std::string password,
                                                      bool isRegister) {
    if (auto* loader = GameLoader::Instance().Get())
        loader->ShowLoadingScreen(isRegister ? "REGISTERING" : AuthenticationManager::SIGNING_IN_TEXT);
    services::Services* services = services::Services::Find(app());
    AuthenticationManager* auth = AuthenticationManager::Instance().Get();
    if (!services || !auth) co_return;
    std::exception_ptr failure;
    try {
        if (isRegister) {
            co_await services->Authentication().SignUpWithUsernamePassword(username, password);
            co_await services->Authentication().UpdatePlayerName(username);
            app().log().Info("Set player name to " + username);
        } else {
            co_await services->Authentication().SignInWithUsernamePassword(username, password);
        }
    } catch (...) {
        // The exception is held until the manager has been looked up again, so both outcomes use a
        // fresh pointer.
        failure = std::current_exception();
    }
    // The manager may have gone during the waits above, so the pointer taken before them is not
    // reused.
    auth = AuthenticationManager::Instance().Get();
    if (!auth) co_return;
    if (failure) {
        try {
            // Rethrowing lets the handlers sort the failure by type; a type that matches neither
            // passes out of this block.
            std::rethrow_exception(failure);
        } catch (const services::AuthenticationException& e) {
            auth->OnAuthenticationException(e);
        } catch (const services::RequestFailedException& e) {
            auth->OnRequestFailedException(e);
        }
        co_return;
    }
    OnSignedIn();
}

void TesterAuthentication::OnSignedIn() {
    if (auto* auth = AuthenticationManager::Instance().Get()) auth->OnSignedIn();
    if (auto* field = usernameField.Get()) field->SetTextWithoutNotify("");
    if (auto* field = passwordField.Get()) field->SetTextWithoutNotify("");
    if (auto* panel = testerSignInPanel.Get()) panel->Hide();
}

void TesterAuthentication::OpenURL(const std::string& address) {
    if (!app().application().OpenURL(address)) app().log().Warning("Not a web address: " + address);
}
