#include "content/Content.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "game/app/Utils.h"
#include "game/matchmaking/InternetConnectionChecker.h"

namespace content {

void RegisterMatchmakingContent(engine::App& app) {
    // The connection watchdog, kept for the whole run; the copies of later visits give way to the first.
    app.sceneManager().ExtendScene(Utils::MENU_SCENE, [](engine::App& a) {
        a.CreateGameObject("InternetConnectionChecker").AddComponent<InternetConnectionChecker>();
    });
}

}  // namespace content
