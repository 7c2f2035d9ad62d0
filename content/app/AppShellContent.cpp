#include "content/Content.h"
#include "engine/App.h"
#include "engine/SceneManager.h"

namespace content {

void RegisterAppShellContent(engine::App& app) {
    app.sceneManager().RegisterScene("SignIn", [](engine::App&) {});
    app.sceneManager().RegisterScene("Menu", [](engine::App&) {});
}

}  // namespace content
