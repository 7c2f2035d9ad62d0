#include "game/accounts/LobbyHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"

engine::Ref<LobbyHandler>& LobbyHandler::Instance() {
    return engine::App::Current().Instance<LobbyHandler>();
}

std::string LobbyHandler::CurrentSelectedLobbyMapScene() {
    LobbyHandler* handler = Instance().Get();
    return handler ? handler->currentSelectedLobbyMapScene : std::string(DEFAULT_LOBBY_SCENE);
}

void LobbyHandler::Awake() {
    engine::Ref<LobbyHandler>& instance = Instance();
    if (instance && instance.Get() != this) {
        app().Destroy(gameObject());
        return;
    }
    instance = engine::Ref<LobbyHandler>(*this);
    app().DontDestroyOnLoad(gameObject());
}
