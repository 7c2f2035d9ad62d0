#include "content/match/MatchContent.h"

#include "content/Content.h"
#include "content/match/MapKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "game/accounts/LobbyHandler.h"
#include "game/app/Utils.h"
#include "game/match/ConnectionApprovalHandler.h"
#include "game/match/ConnectionManager.h"
#include "game/match/Game.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/RewardsManager.h"
#include "game/match/SpawnRange.h"
#include "net/EnetTransport.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

namespace content {

namespace {

// The networking layer's manager object and the match manager, afresh on each visit of "Menu";
// both persist through the session's scene loads and are destroyed when it ends.
void BuildSessionObjects(engine::App& app) {
    engine::GameObject& networking = app.CreateGameObject("NetworkManager");
    auto& manager = networking.AddComponent<net::NetworkManager>();
    SessionTransport& transport = SessionTransportOf(app);
    manager.SetTransport(transport.make ? transport.make(app) : std::make_unique<net::EnetTransport>());
    manager.config().ConnectionApproval = true;
    manager.AddNetworkPrefab(kPlayerTemplate);
    networking.AddComponent<ConnectionManager>();
    networking.AddComponent<ConnectionApprovalHandler>();

    engine::GameObject& match = app.CreateGameObject("NetworkGameManager");
    match.AddComponent<net::NetworkObject>();
    auto& game = match.AddComponent<NetworkGameManager>();
    game.playerNetworkObjectPrefab = kPlayerTemplate;
    MatchAssets& assets = MatchAssetsOf(app);
    game.gamesData = assets.games;
    game.mapsData = assets.maps;
    // Every game mode's round handler is a networked template the host spawns on the map.
    for (const auto& mode : assets.games)
        if (!mode->gameHandlerScriptObject.empty()) manager.AddNetworkPrefab(mode->gameHandlerScriptObject);
    match.AddComponent<PlayerDataHandler>();

    // Kept for the whole run; the copies of later visits give way to the first.
    app.CreateGameObject("RewardsManager").AddComponent<RewardsManager>();
}

MatchScene BuildLobby(engine::App& app) {
    map::Ground(app, engine::Vector3(30, 1, 30));
    map::Scenery(app, engine::Vector3(30, 1, 30));
    SpawnRange& spawnRange = map::SpawnBox(app, engine::Vector3(-6, 5, -6), engine::Vector3(5, 5, 5));
    return MatchScene{spawnRange, map::Countdown(app)};
}

MatchScene BuildMap(engine::App& app) {
    map::Ground(app, engine::Vector3(40, 1, 40));
    map::Scenery(app, engine::Vector3(40, 1, 40));
    SpawnRange& spawnRange = map::SpawnBox(app, engine::Vector3(-8, 6, -8), engine::Vector3(7, 6, 7));
    // A pit in the middle of the field nobody may start in.
    map::KeepClearArea(app, engine::Vector3(0, 0.5f, 0), engine::Vector3(4, 1, 4));
    return MatchScene{spawnRange, map::Countdown(app)};
}

}  // namespace

SessionTransport& SessionTransportOf(engine::App& app) {
    return app.Slot<SessionTransport>();
}

MatchAssets& MatchAssetsOf(engine::App& app) {
    MatchAssets& assets = app.Slot<MatchAssets>();
    if (assets.maps.empty()) {
        auto meadow = std::make_shared<Map>();
        meadow->name = kMapScene;
        meadow->mapDescription = "An open field.";
        meadow->category = GameCategory::SURVIVAL;
        assets.maps.push_back(std::move(meadow));
    }
    return assets;
}

void RegisterMatchContent(engine::App& app) {
    engine::SceneManager& scenes = app.sceneManager();
    // Untyped: the session objects need nothing of the menu, and tests build them in a bare "Menu".
    scenes.ExtendScene(Utils::MENU_SCENE, BuildSessionObjects);
    scenes.RegisterScene<MatchScene>(LobbyHandler::DEFAULT_LOBBY_SCENE, BuildLobby);
    scenes.RegisterScene(Utils::GAME_SELECTION_SCENE, [](engine::App&) {});
    scenes.RegisterScene(Utils::WINNING_SCENE, [](engine::App&) {});
    scenes.RegisterScene<MatchScene>(kMapScene, BuildMap);
}

}  // namespace content
