/*
 * Brings up the online services and then starts the sign-in. Awake registers the object and keeps
 * it across scene loads; Start launches StartUp, which installs and initialises the services where
 * needed and hands over to AuthenticationManager. A failed initialisation goes to that manager as
 * a request failure, and SignIn is not called.
 */
#include "game/accounts/ServicesHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/app/Registration.h"
#include "services/Services.h"

engine::Ref<ServicesHandler>& ServicesHandler::Instance() {
    return engine::App::Current().Instance<ServicesHandler>();
}

void ServicesHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::NewestWins);
    // Detached first, so the object does not go away with a parent that belongs to the scene.
    transform().SetParent(nullptr);
    app().DontDestroyOnLoad(gameObject());
}

void ServicesHandler::Start() {
    StartCoroutine(StartUp());
}

engine::Coroutine ServicesHandler::StartUp() {
    services::Services* services = services::Services::Find(app());
    if (!services) services = &services::Services::Install(app());
    // Services that are already initialised go straight to the sign-in.
    if (services->Core().State() != services::ServicesState::Initialized) {
        bool failed = false;
        try {
            co_await services->Core().Initialize();
        } catch (const services::RequestFailedException& e) {
            app().log().Error(std::string("The online services could not start: ") + e.what());
            failed = true;
        }
        if (failed) {
            // The player gets the sign-in choices (and the toast) instead of a silent stop.
            if (auto* auth = AuthenticationManager::Instance().Get()) {
                auth->OnRequestFailedException(services::RequestFailedException(
                    static_cast<int>(services::CommonErrorCode::ServiceUnavailable),
                    "The online services are not available. Please try again."));
            }
            co_return;
        }
    }
    if (auto* auth = AuthenticationManager::Instance().Get()) auth->SignIn();
}
