#include "game/accounts/ServicesHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/app/Registration.h"

engine::Ref<ServicesHandler>& ServicesHandler::Instance() {
    return engine::App::Current().Instance<ServicesHandler>();
}

void ServicesHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::NewestWins);
    transform().SetParent(nullptr);
    app().DontDestroyOnLoad(gameObject());
}
