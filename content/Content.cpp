/*
 * Calls four modules' registration functions in a fixed order on the given App.
 */
#include "content/Content.h"

#include "content/settings/SettingsContent.h"

namespace content {

void RegisterContent(engine::App& app) {
    RegisterAppShellContent(app);
    RegisterMatchContent(app);
    RegisterPlayerContent(app);
    RegisterSettingsContent(app);
}

}  // namespace content
