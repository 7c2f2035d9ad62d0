#include "content/Content.h"
#include "content/minigames/items/ItemTemplates.h"

namespace content {

// The mini-games: the held items every item mode hands out.
void RegisterMinigamesContent(engine::App& app) {
    minigames::RegisterItemTemplates(app);
}

}  // namespace content
