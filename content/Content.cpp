#include "content/Content.h"

#include "engine/App.h"
#include "engine/SceneManager.h"

namespace content {

void RegisterContent(engine::App& app) {
    auto& scenes = app.sceneManager();
    if (!scenes.HasScene(kFirstScene)) scenes.RegisterScene(kFirstScene, [](engine::App&) {});
}

}  // namespace content
