#include "content/Content.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/LobbyHandler.h"
#include "game/accounts/ServicesHandler.h"
#include "game/app/Utils.h"

namespace content {
namespace {

// Sign-in state and cloud records live with the services object from sign-in to sign-out.
void AddServicesObject(engine::App& app) {
    engine::GameObject& services = app.CreateGameObject("ServicesHandler");
    services.AddComponent<ServicesHandler>();
    services.AddComponent<AuthenticationManager>();
    services.AddComponent<DatabaseHandler>();
}

// The lobby map choice, kept for the whole run; the copies of later visits give way to the first.
void AddLobbyHandler(engine::App& app) {
    app.CreateGameObject("LobbyHandler").AddComponent<LobbyHandler>();
}

}  // namespace

void RegisterAccountsContent(engine::App& app) {
    app.sceneManager().ExtendScene(Utils::SIGNIN_SCENE, AddServicesObject);
    app.sceneManager().ExtendScene(Utils::MENU_SCENE, AddLobbyHandler);
}

}  // namespace content
