#include "content/match/MatchContent.h"

#include "content/Content.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "game/accounts/LobbyHandler.h"
#include "game/match/ConnectionApprovalHandler.h"
#include "game/match/ConnectionManager.h"
#include "game/match/Game.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/RewardsManager.h"
#include "game/match/SpawnRange.h"
#include "game/match/TimerHandler.h"
#include "game/matchmaking/InternetConnectionChecker.h"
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
    match.AddComponent<PlayerDataHandler>();

    // Kept for the whole run; the copies of later visits give way to the first.
    app.CreateGameObject("LobbyHandler").AddComponent<LobbyHandler>();
    app.CreateGameObject("RewardsManager").AddComponent<RewardsManager>();
    app.CreateGameObject("InternetConnectionChecker").AddComponent<InternetConnectionChecker>();
}

engine::GameObject& Ground(engine::App& app, const engine::Vector3& size) {
    engine::GameObject& ground = app.CreateGameObject("Ground");
    ground.transform().SetPosition(engine::Vector3(0, -size.y * 0.5f, 0));
    ground.AddComponent<engine::BoxCollider>().SetSize(size);
    return ground;
}

SpawnRange& SpawnBox(engine::App& app, const engine::Vector3& lower, const engine::Vector3& upper) {
    engine::GameObject& box = app.CreateGameObject("Spawn Range");
    engine::GameObject& p1 = app.CreateGameObject("Point 1", &box.transform());
    engine::GameObject& p2 = app.CreateGameObject("Point 2", &box.transform());
    p1.transform().SetPosition(lower);
    p2.transform().SetPosition(upper);
    auto& range = box.AddComponent<SpawnRange>();
    range.point1 = engine::Ref<engine::GameObject>(p1);
    range.point2 = engine::Ref<engine::GameObject>(p2);
    return range;
}

// Each scene that runs a countdown carries its own, so the handlers its components add go with it.
void Countdown(engine::App& app) {
    engine::GameObject& timer = app.CreateGameObject("Timer Handler");
    timer.AddComponent<net::NetworkObject>();
    timer.AddComponent<TimerHandler>();
}

void BuildLobby(engine::App& app) {
    Ground(app, engine::Vector3(30, 1, 30));
    SpawnBox(app, engine::Vector3(-6, 5, -6), engine::Vector3(5, 5, 5));
    Countdown(app);
}

void BuildMap(engine::App& app) {
    Ground(app, engine::Vector3(40, 1, 40));
    SpawnBox(app, engine::Vector3(-8, 6, -8), engine::Vector3(7, 6, 7));
    // A pit in the middle of the field nobody may start in.
    engine::GameObject& keepClear = app.CreateGameObject("Non Spawn Area");
    keepClear.SetTag("Non Spawn Area");
    keepClear.transform().SetPosition(engine::Vector3(0, 0.5f, 0));
    auto& volume = keepClear.AddComponent<engine::BoxCollider>();
    volume.SetSize(engine::Vector3(4, 1, 4));
    volume.SetIsTrigger(true);
    Countdown(app);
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
    scenes.ExtendScene("Menu", BuildSessionObjects);
    scenes.RegisterScene(kLobbyScene, BuildLobby);
    scenes.RegisterScene("Game Selection", [](engine::App&) {});
    scenes.RegisterScene("Winning Scene", [](engine::App&) {});
    scenes.RegisterScene(kMapScene, BuildMap);
}

}  // namespace content
