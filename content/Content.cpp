#include "content/Content.h"

#include "content/settings/TouchContent.h"

namespace content {

void RegisterContent(engine::App& app) {
    RegisterAppShellContent(app);
    RegisterMatchContent(app);
    RegisterPlayerContent(app);
    RegisterTouchContent(app);
}

}  // namespace content
