#include "content/Content.h"

namespace content {

void RegisterContent(engine::App& app) {
    RegisterAppShellContent(app);
    RegisterMatchContent(app);
    RegisterPlayerContent(app);
}

}  // namespace content
