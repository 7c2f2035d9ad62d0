/*
 * Sets up push messaging once the online services exist. Awake starts CheckDependencies, which
 * waits for the services, asks the client about its dependencies and calls Initialize only when
 * they are available. Initialize then subscribes the token and message handlers, both bound to
 * this component.
 */
#include "game/accounts/FirebaseHandler.h"

#include "engine/log/Log.h"
#include "game/app/Registration.h"
#include "services/Services.h"

engine::Ref<FirebaseHandler>& FirebaseHandler::Instance() {
    return engine::App::Current().Instance<FirebaseHandler>();
}

void FirebaseHandler::Awake() {
    // A later copy stops here; otherwise it would subscribe as well and each message would be
    // logged twice.
    if (!RegisterFirstInstance(*this)) return;
    StartCoroutine(CheckDependencies());
}

engine::Coroutine FirebaseHandler::CheckDependencies() {
    // The services start-up of "SignIn" installs the services.
    co_await engine::WaitUntil([this] { return services::Services::Find(app()) != nullptr; });
    services::Services* services = services::Services::Find(app());
    // Resumes on the main thread.
    services::PushDependencyStatus status = co_await services->Push().CheckDependencies();
    // Any other status is logged and ends the set-up: nothing is subscribed and the check is not
    // repeated.
    if (status == services::PushDependencyStatus::Available) {
        app().log().Info("Push messaging is ready");
        Initialize();
    } else {
        app().log().Error("Could not resolve all push messaging dependencies: " +
                          std::string(services::PushDependencyStatusName(status)));
    }
}

void FirebaseHandler::Initialize() {
    services::Services* services = services::Services::Find(app());
    if (!services) return;
    services->Push().tokenReceived.Add(this, [this](const std::string& token) { OnTokenReceived(token); });
    services->Push().messageReceived.Add(
        this, [this](const services::PushMessage& message) { OnMessageReceived(message); });
}

void FirebaseHandler::OnTokenReceived(const std::string&) {
    // The token is a credential: it is neither logged nor stored.
}

void FirebaseHandler::OnMessageReceived(const services::PushMessage& message) {
    app().log().Info("Received a new message from: " + message.from);
}
