#include "content/minigames/ExampleMiniGame.h"

#include <memory>

#include "content/Scenes.h"
#include "content/match/MapKit.h"
#include "content/match/MatchContent.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "game/match/Game.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkObject.h"

namespace content::minigames {
namespace {

// Stands in for the mode's round handler (a NetworkBehaviour of game/minigames/<mode>/ that plays
// the round once the match may start and ends it through the match manager).
class ExampleRoundHandler : public net::NetworkBehaviour {};

// 1. The round handler: a networked template that the host instantiates and spawns on the map.
//    The session's network manager registers every Game asset's handler template as spawnable.
void BuildRoundHandler(engine::GameObject& root) {
    root.AddComponent<net::NetworkObject>();
    root.AddComponent<ExampleRoundHandler>();
}

// 2. The map scene: ground, the box players spawn in and the scene's own countdown, plus the
//    round flow and the mode's mechanisms. It hands a MatchScene to the extensions other parts register for
//    it.
MatchScene BuildMap(engine::App& app) {
    map::Ground(app, engine::Vector3(30, 1, 30));
    map::Scenery(app, engine::Vector3(30, 1, 30));
    SpawnRange& spawnRange = map::SpawnBox(app, engine::Vector3(-6, 5, -6), engine::Vector3(5, 5, 5));
    // The round flow: the start of the round, its banners and the intro over these view points.
    map::RoundFlow(app, spawnRange);
    map::Intro(app, {engine::Vector3(0, 10, -15)});
    return MatchScene{spawnRange, map::Countdown(app)};
}

}  // namespace

// 3. Registration: the template, the scene, and the assets. The assets are shared for the whole
//    run of the App and copied into each session's match manager, so they must be added before
//    "Menu" is first built (the module list runs before the first scene loads).
void RegisterExampleMiniGame(engine::App& app) {
    app.RegisterTemplate(kExampleRoundHandler, BuildRoundHandler);
    app.sceneManager().RegisterScene<MatchScene>(kExampleMap, BuildMap);

    MatchAssets& assets = MatchAssetsOf(app);
    auto game = std::make_shared<Game>();
    game->gameName = kExampleGame;
    game->gameDescription = "An example round.";
    game->category = GameCategory::SURVIVAL;
    game->gameHandlerScriptObject = kExampleRoundHandler;
    assets.games.push_back(std::move(game));

    auto map = std::make_shared<Map>();
    map->name = kExampleMap;
    map->mapDescription = "An example field.";
    map->category = GameCategory::SURVIVAL;  // the category of the game modes played on it
    assets.maps.push_back(std::move(map));
}

}  // namespace content::minigames
