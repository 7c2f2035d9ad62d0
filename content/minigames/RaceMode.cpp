#include "content/minigames/RaceMode.h"

#include "content/minigames/ModeKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/minigames/race/FinishLineTrigger.h"
#include "game/minigames/race/RaceHandler.h"
#include "net/NetworkObject.h"

namespace content::minigames {
namespace {

using engine::GameObject;
using engine::Vector3;

MatchScene RaceTrack(engine::App& app) {
    MatchScene scene = ModeMap(app, Vector3(20, 1, 70), Vector3(-6, 5, -32), Vector3(6, 5, -26));

    GameObject& barrier = app.CreateGameObject("Starting Line");
    barrier.transform().SetPosition(Vector3(0, 1.5f, -24));
    barrier.AddComponent<engine::BoxCollider>().SetSize(Vector3(20, 3, 0.5f));
    barrier.AddComponent<engine::MeshRenderer>();

    GameObject& finish = app.CreateGameObject("Finish Line");
    finish.transform().SetPosition(Vector3(0, 1.5f, 30));
    auto& volume = finish.AddComponent<engine::BoxCollider>();
    volume.SetSize(Vector3(20, 3, 4));
    volume.SetIsTrigger(true);
    finish.AddComponent<FinishLineTrigger>();

    GameObject& panel = app.CreateGameObject("Players Finished");
    GameObject& label = app.CreateGameObject("Players Finished Text", &panel.transform());
    auto& text = label.AddComponent<engine::Text>();

    GameObject& handlerObject = app.CreateGameObject("Race Handler");
    handlerObject.AddComponent<net::NetworkObject>();
    auto& handler = handlerObject.AddComponent<RaceHandler>();
    handler.startingLine = engine::Ref<GameObject>(barrier);
    handler.playersFinishedUI = engine::Ref<GameObject>(panel);
    handler.playersFinishedText = engine::Ref<engine::Text>(text);
    return scene;
}

}  // namespace

void RegisterRace(engine::App& app) {
    app.sceneManager().RegisterScene<MatchScene>(kRaceMap, RaceTrack);
    AddMode(app, {kRaceGame, "Reach the finish line before the places run out!", GameCategory::RACE, "",
                  kRaceMap, "A long track to the finish line."});
}

}  // namespace content::minigames
