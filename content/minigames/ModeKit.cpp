/*
 * Builds the pieces that the mode maps have in common and turns a ModeEntry into the two assets of
 * a mode. A map builder calls ModeMap first and adds its own objects to the scene afterwards,
 * while a register function calls AddMode once the scene's name is settled.
 */
#include "content/minigames/ModeKit.h"

#include <memory>

#include "content/match/MapKit.h"
#include "content/match/MatchContent.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "game/app/ui/InfoSideBar.h"
#include "game/match/Game.h"

namespace content::minigames {

MatchScene ModeMap(engine::App& app, const engine::Vector3& groundSize, const engine::Vector3& lower,
                   const engine::Vector3& upper) {
    map::Ground(app, groundSize);
    SpawnRange& spawnRange = map::SpawnBox(app, lower, upper);
    map::RoundFlow(app, spawnRange);

    engine::GameObject& hints = app.CreateGameObject("Info Side Bar");
    auto& sideBar = hints.AddComponent<InfoSideBar>();
    engine::GameObject& bar = app.CreateGameObject("Side Bar", &hints.transform());
    sideBar.sideBarObject = engine::Ref<engine::GameObject>(bar);
    sideBar.sideBarText = engine::Ref<engine::Text>(bar.AddComponent<engine::Text>());
    sideBar.sideBars = {{InfoSideBar::SIDEBAR_TYPE::WARNING, engine::Color(1, 0.3f, 0.2f, 1), "warning", ""},
                        {InfoSideBar::SIDEBAR_TYPE::TIP, engine::Color(0.2f, 0.6f, 1, 1), "tip", ""}};
    // Only the inner bar is switched off. The InfoSideBar component sits on its parent, which
    // stays active and keeps its links to the bar and the text.
    bar.SetActive(false);

    return MatchScene{spawnRange, map::Countdown(app)};
}

// One category goes into both assets, so a mode and its map cannot disagree on it.
void AddMode(engine::App& app, const ModeEntry& entry) {
    MatchAssets& assets = MatchAssetsOf(app);
    auto game = std::make_shared<Game>();
    game->gameName = entry.gameName;
    game->gameDescription = entry.description;
    game->category = entry.category;
    game->gameHandlerScriptObject = entry.handlerTemplate;
    assets.games.push_back(std::move(game));

    auto map = std::make_shared<Map>();
    map->name = entry.mapName;
    map->mapDescription = entry.mapDescription;
    map->category = entry.category;
    assets.maps.push_back(std::move(map));
}

}  // namespace content::minigames
