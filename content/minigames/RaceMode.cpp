/*
 * Builds a straight track and, on top of it, a second map with a watcher at its end, then
 * registers both as modes. Runners start in the spawn box, are held by the barrier and run along
 * positive z into the finish volume. The handlers are placed in the scenes themselves, so no
 * handler template is registered here, unlike in the modes that spawn theirs. WatcherRoad calls
 * RaceTrack first, so its scene holds the race handler as well as its own.
 */
#include "content/minigames/RaceMode.h"

#include <memory>

#include "content/minigames/ModeKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/minigames/race/FinishLineTrigger.h"
#include "game/minigames/race/RaceHandler.h"
#include "game/minigames/redlight/RAndGLHandler.h"
#include "net/NetworkObject.h"

namespace content::minigames {
namespace {

using engine::GameObject;
using engine::Vector3;

// Positions along z follow from one another: the spawn box covers -32 to -26, the barrier stands
// at -24 and the finish volume covers 28 to 32. From the barrier's far face at -23.75 to the
// finish is 51.75 metres. Moving one of them means checking the others and the ground's length of
// 70.
MatchScene RaceTrack(engine::App& app) {
    MatchScene scene = ModeMap(app, Vector3(20, 1, 70), Vector3(-6, 5, -32), Vector3(6, 5, -26));

    GameObject& barrier = app.CreateGameObject("Starting Line");
    barrier.transform().SetPosition(Vector3(0, 1.5f, -24));
    // A solid collider, not a trigger, so it stops players. It is as wide as the ground, which
    // leaves no gap at the sides.
    barrier.AddComponent<engine::BoxCollider>().SetSize(Vector3(20, 3, 0.5f));
    barrier.AddComponent<engine::MeshRenderer>();

    GameObject& finish = app.CreateGameObject("Finish Line");
    finish.transform().SetPosition(Vector3(0, 1.5f, 30));
    auto& volume = finish.AddComponent<engine::BoxCollider>();
    volume.SetSize(Vector3(20, 3, 4));
    // A trigger lets runners pass through while still reporting the contact.
    volume.SetIsTrigger(true);
    finish.AddComponent<FinishLineTrigger>();

    GameObject& panel = app.CreateGameObject("Players Finished");
    GameObject& label = app.CreateGameObject("Players Finished Text", &panel.transform());
    auto& text = label.AddComponent<engine::Text>();

    GameObject& handlerObject = app.CreateGameObject("Race Handler");
    handlerObject.AddComponent<net::NetworkObject>();
    auto& handler = handlerObject.AddComponent<RaceHandler>();
    // The handler gets the barrier's whole object, so its collider and mesh can be switched
    // together.
    handler.startingLine = engine::Ref<GameObject>(barrier);
    handler.playersFinishedUI = engine::Ref<GameObject>(panel);
    handler.playersFinishedText = engine::Ref<engine::Text>(text);
    return scene;
}

// The race track with the watcher at the far end, past the finish line, its light and its eye.
MatchScene WatcherRoad(engine::App& app) {
    MatchScene scene = RaceTrack(app);
    GameObject& watcher = app.CreateGameObject("Watcher");
    watcher.transform().SetPosition(Vector3(0, 4, 34));
    GameObject& eye = app.CreateGameObject("Watcher Eye", &watcher.transform());
    // SetPosition takes world coordinates even for a child, so the eye is 4 metres above the
    // watcher's own position, not 8. Being a child, it follows when the watcher turns.
    eye.transform().SetPosition(Vector3(0, 8, 34));
    GameObject& lamp = app.CreateGameObject("Light", &watcher.transform());
    auto& lampMesh = lamp.AddComponent<engine::MeshRenderer>();
    // Two material slots are made here, so code that swaps the lamp's materials by index has 0 and
    // 1 to write to.
    lampMesh.materials.resize(2);

    GameObject& handlerObject = app.CreateGameObject("Red Light Green Light Handler");
    handlerObject.AddComponent<net::NetworkObject>();
    auto& handler = handlerObject.AddComponent<RAndGLHandler>();
    handler.camObjectTransform = TransformRef(watcher.transform());
    handler.camRayOrigin = TransformRef(eye.transform());
    handler.lightMeshRenderer = engine::Ref<engine::MeshRenderer>(lampMesh);
    handler.redLightMat.SetColor(engine::Color(1, 0, 0, 1));
    handler.greenLightMat.SetColor(engine::Color(0, 1, 0, 1));
    handler.lightOffMat.SetColor(engine::Color(0.1f, 0.1f, 0.1f, 1));
    auto& sound = lamp.AddComponent<engine::AudioSource>();
    sound.playOnAwake = false;
    sound.clip = std::make_shared<engine::AudioClip>("Light Switch", 0.3f);
    handler.light_switch_audio_source = engine::Ref<engine::AudioSource>(sound);
    return scene;
}

}  // namespace

void RegisterRace(engine::App& app) {
    app.sceneManager().RegisterScene<MatchScene>(kRaceMap, RaceTrack);
    AddMode(app, {kRaceGame, "Reach the finish line before the places run out!", GameCategory::RACE, "",
                  kRaceMap, "A long track to the finish line."});
    app.sceneManager().RegisterScene<MatchScene>(kRedLightMap, WatcherRoad);
    AddMode(app, {kRedLightGame, "Move on green, freeze on red!", GameCategory::RED_LIGHT_GREEN_LIGHT, "",
                  kRedLightMap, "A track under the watcher's eye."});
}

}  // namespace content::minigames
