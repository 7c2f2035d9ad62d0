#include "content/Content.h"
#include "content/minigames/GameModes.h"
#include "content/minigames/PushableBall.h"
#include "content/minigames/RaceMode.h"
#include "content/minigames/SoccerMode.h"
#include "content/minigames/items/ItemTemplates.h"

namespace content {

// The mini-games: the held items, the game modes with their maps, the race, the pushable ball and team
// soccer.
void RegisterMinigamesContent(engine::App& app) {
    minigames::RegisterItemTemplates(app);
    minigames::RegisterBombTag(app);
    minigames::RegisterStickTag(app);
    minigames::RegisterSwordFight(app);
    minigames::RegisterJumpRush(app);
    minigames::RegisterPushableBall(app);
    minigames::RegisterRace(app);
    minigames::RegisterSoccer(app);
}

}  // namespace content
