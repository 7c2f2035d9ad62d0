/*
 * Registers the scenes and templates a match is played in and supplies the settings they read.
 * RegisterMatchContent stores builders under names; the objects themselves appear later, when a
 * scene is visited or a template is used. A visit of "Menu" builds the session's networking and
 * match manager and reads the transport and the asset tables from the app's slots at that moment,
 * so both must be filled before the visit. The lobby and map builders add the objects of their own
 * scene and hand back its spawn box and countdown as a MatchScene.
 */
#include "content/match/MatchContent.h"

#include "content/Content.h"
#include "content/match/MapKit.h"
#include "content/match/MatchScenes.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "game/accounts/LobbyHandler.h"
#include "game/app/Utils.h"
#include "game/match/ConnectionApprovalHandler.h"
#include "game/match/ConnectionManager.h"
#include "game/match/Game.h"
#include "game/match/LobbyManager.h"
#include "game/match/LobbyReadyManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/RewardsManager.h"
#include "game/match/SpawnRange.h"
#include "game/match/TimerHandler.h"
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
    // An empty std::function tests false, so with nothing in the slot the session runs on ENet.
    // Otherwise make is called again on this visit, and the manager receives a transport of its
    // own for the session.
    manager.SetTransport(transport.make ? transport.make(app) : std::make_unique<net::EnetTransport>());
    manager.config().ConnectionApproval = true;
    // The same template name goes into playerNetworkObjectPrefab below. Change both together, so
    // that the prefab the game is given is one the network manager knows.
    manager.AddNetworkPrefab(kPlayerTemplate);
    networking.AddComponent<ConnectionManager>();
    networking.AddComponent<ConnectionApprovalHandler>();

    engine::GameObject& match = app.CreateGameObject("NetworkGameManager");
    match.AddComponent<net::NetworkObject>();
    auto& game = match.AddComponent<NetworkGameManager>();
    game.playerNetworkObjectPrefab = kPlayerTemplate;
    MatchAssets& assets = MatchAssetsOf(app);
    // The tables are read once per visit, and the loop below registers the round handlers from the
    // same list. A mode added later in the session would miss its registration until the next
    // visit. Entries must not be null, and a mode with an empty handler name is skipped.
    game.gamesData = assets.games;
    game.mapsData = assets.maps;
    // Every game mode's round handler is a networked template the host spawns on the map.
    for (const auto& mode : assets.games)
        if (!mode->gameHandlerScriptObject.empty()) manager.AddNetworkPrefab(mode->gameHandlerScriptObject);
    match.AddComponent<PlayerDataHandler>();
    match::SessionPanels(app, match);

    // Kept for the whole run; the copies of later visits give way to the first.
    engine::GameObject& rewardsObject = app.CreateGameObject("RewardsManager");
    match::SummaryPanel(app, rewardsObject.AddComponent<RewardsManager>());
}

constexpr const char* kReadyRow = "Ready Row";

// One row of the ready board: an image with the player's name as its first child.
void BuildReadyRow(engine::GameObject& row) {
    engine::App& app = row.app();
    row.AddComponent<engine::RectTransform>().SetSizeDelta({300, 40});
    row.AddComponent<engine::Image>();
    ui::Label(app, row, "Name", "");
}

MatchScene BuildLobby(engine::App& app) {
    map::Ground(app, engine::Vector3(30, 1, 30));
    map::Scenery(app, engine::Vector3(30, 1, 30));
    // Both corners have height 5, so the box is flat: 11 by 11 metres (-6 to 5), five metres above
    // the ground's top face.
    SpawnRange& spawnRange = map::SpawnBox(app, engine::Vector3(-6, 5, -6), engine::Vector3(5, 5, 5));
    TimerHandler& countdown = map::Countdown(app);

    engine::GameObject& canvas = ui::Canvas(app, "Lobby Canvas");
    engine::GameObject& grid = ui::Element(app, canvas, "Ready Grid", {320, 600}, {-700, 0});
    engine::Text& readyCount = ui::Label(app, canvas, "Players Ready", "", {-700, 360});
    engine::Text& guide = ui::Label(app, canvas, "Press Guide", "", {0, -450});
    map::LoadingPanel(app, canvas);
    map::Overlays(app, canvas);

    engine::GameObject& lobby = app.CreateGameObject("Lobby Manager");
    lobby.AddComponent<net::NetworkObject>();
    lobby.AddComponent<LobbyManager>().spawnRange = engine::Ref<SpawnRange>(spawnRange);
    auto& board = lobby.AddComponent<LobbyReadyManager>();
    board.gridContainer = engine::Ref<engine::GameObject>(grid);
    board.playersReadyCount = engine::Ref<engine::Text>(readyCount);
    board.pressGuideText = engine::Ref<engine::Text>(guide);
    // The board gets its row as a template name, which resolves because RegisterMatchContent
    // registers BuildReadyRow under the same constant.
    board.playerReadyUI = kReadyRow;
    board.readyColor = engine::Color(0.2f, 0.8f, 0.2f);
    board.notReadyColor = engine::Color(0.8f, 0.2f, 0.2f);
    board.readySprite = "ReadyButton";
    board.notReadySprite = "UnreadyButton";
    return MatchScene{spawnRange, countdown};
}

MatchScene BuildMap(engine::App& app) {
    map::Ground(app, engine::Vector3(40, 1, 40));
    map::Scenery(app, engine::Vector3(40, 1, 40));
    // Again a flat box, 15 by 15 metres (-8 to 7) at height 6. The area kept clear below lies
    // inside its outline, from -2 to 2 in x and z, and from 0 to 1 in height.
    SpawnRange& spawnRange = map::SpawnBox(app, engine::Vector3(-8, 6, -8), engine::Vector3(7, 6, 7));
    // A pit in the middle of the field nobody may start in.
    map::KeepClearArea(app, engine::Vector3(0, 0.5f, 0), engine::Vector3(4, 1, 4));
    // Needs the spawn box, so that is built first. The end banner and the loading screen come with
    // it, which is why no canvas is made here as in BuildLobby.
    map::RoundFlow(app, spawnRange);
    map::Intro(app, {engine::Vector3(0, 12, -20), engine::Vector3(20, 10, 0)});
    return MatchScene{spawnRange, map::Countdown(app)};
}

}  // namespace

SessionTransport& SessionTransportOf(engine::App& app) {
    return app.Slot<SessionTransport>();
}

MatchAssets& MatchAssetsOf(engine::App& app) {
    MatchAssets& assets = app.Slot<MatchAssets>();
    // Just an empty map table is filled, so maps put in beforehand are kept and repeated calls add
    // nothing. The game modes get no default here.
    if (assets.maps.empty()) {
        auto meadow = std::make_shared<Map>();
        // BuildMap is registered under this same constant, so the table entry and its scene keep
        // one name.
        meadow->name = kMapScene;
        meadow->mapDescription = "An open field.";
        meadow->category = GameCategory::SURVIVAL;
        assets.maps.push_back(std::move(meadow));
        assets.lobbyMaps.push_back(LobbyMap{LobbyHandler::DEFAULT_LOBBY_MAP_ID,
                                            LobbyHandler::DEFAULT_LOBBY_SCENE, "ClassicLobby", 0});
    }
    return assets;
}

void RegisterMatchContent(engine::App& app) {
    app.RegisterTemplate(kReadyRow, BuildReadyRow);
    match::RegisterSessionTemplates(app);
    match::RegisterSelectionTemplates(app);
    engine::SceneManager& scenes = app.sceneManager();
    // Untyped: the session objects need nothing of the menu, and tests build them in a bare "Menu".
    scenes.ExtendScene(Utils::MENU_SCENE, BuildSessionObjects);
    scenes.RegisterScene<MatchScene>(LobbyHandler::DEFAULT_LOBBY_SCENE, BuildLobby);
    scenes.RegisterScene(Utils::GAME_SELECTION_SCENE, match::BuildGameSelection);
    scenes.RegisterScene(Utils::WINNING_SCENE, match::BuildWinningScene);
    scenes.RegisterScene<MatchScene>(kMapScene, BuildMap);
}

}  // namespace content
