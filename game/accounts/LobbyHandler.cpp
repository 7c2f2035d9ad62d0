/*
 * Registers the object that carries the chosen lobby scene and answers with the default lobby
 * while none is registered.
 */
#include "game/accounts/LobbyHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/app/Registration.h"

engine::Ref<LobbyHandler>& LobbyHandler::Instance() {
    return engine::App::Current().Instance<LobbyHandler>();
}

std::string LobbyHandler::CurrentSelectedLobbyMapScene() {
    LobbyHandler* handler = Instance().Get();
    return handler ? handler->currentSelectedLobbyMapScene : std::string(DEFAULT_LOBBY_SCENE);
}

void LobbyHandler::Awake() {
    // A later copy leaves before it could be marked to survive loads.
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    app().DontDestroyOnLoad(gameObject());
}
