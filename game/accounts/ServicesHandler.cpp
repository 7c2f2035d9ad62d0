#include "game/accounts/ServicesHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"

engine::Ref<ServicesHandler>& ServicesHandler::Instance() {
    return engine::App::Current().Instance<ServicesHandler>();
}

void ServicesHandler::Awake() {
    engine::Ref<ServicesHandler>& instance = Instance();
    if (ServicesHandler* older = instance.Get(); older && older != this) app().Destroy(older->gameObject());
    instance = engine::Ref<ServicesHandler>(*this);
    transform().SetParent(nullptr);
    app().DontDestroyOnLoad(gameObject());
}
