#include "content/Content.h"

#include "engine/App.h"
#include "engine/SceneManager.h"

namespace content {

void RegisterContent(engine::App& app) {
#define CONTENT_MODULE(registerFunction) registerFunction(app);
#include "content/ContentModules.inc"
#undef CONTENT_MODULE
    app.sceneManager().CheckExtensions();
}

}  // namespace content
