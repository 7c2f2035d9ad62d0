#include "content/match/MapKit.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "game/app/Utils.h"
#include "game/match/SpawnRange.h"
#include "game/match/TimerHandler.h"
#include "net/NetworkObject.h"

namespace content::map {
namespace {

constexpr engine::Color kGroundColor{0.36f, 0.62f, 0.3f, 1};
constexpr engine::Color kSkyColor{0.55f, 0.75f, 0.95f, 1};

}  // namespace

engine::GameObject& Ground(engine::App& app, const engine::Vector3& size) {
    engine::GameObject& ground = app.CreateGameObject("Ground");
    ground.transform().SetPosition(engine::Vector3(0, -size.y * 0.5f, 0));
    ground.AddComponent<engine::BoxCollider>().SetSize(size);
    // The look on a child, so that its scale leaves the collider alone.
    engine::GameObject& look = app.CreateGameObject("Ground Look", &ground.transform());
    look.transform().SetLocalScale(size);
    auto& renderer = look.AddComponent<engine::MeshRenderer>();
    renderer.mesh = engine::Meshes::Of(app).Get(engine::PrimitiveType::Cube);
    renderer.materials.emplace_back().SetColor(kGroundColor);
    return ground;
}

void Scenery(engine::App& app, const engine::Vector3& groundSize) {
    engine::GameObject& sun = app.CreateGameObject("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<engine::Light>();
    // Below every character's own camera (which clears over it), a view over the whole field.
    engine::GameObject& overview = app.CreateGameObject("Overview Camera");
    overview.transform().SetPosition({0, groundSize.x * 0.6f, -groundSize.z * 0.8f});
    overview.transform().SetForward(engine::Vector3(0, 0, 0) - overview.transform().position());
    auto& camera = overview.AddComponent<engine::Camera>();
    camera.depth = -1;
    camera.backgroundColor = kSkyColor;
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

TimerHandler& Countdown(engine::App& app) {
    engine::GameObject& timer = app.CreateGameObject("Timer Handler");
    timer.AddComponent<net::NetworkObject>();
    return timer.AddComponent<TimerHandler>();
}

engine::GameObject& KeepClearArea(engine::App& app, const engine::Vector3& centre,
                                  const engine::Vector3& size) {
    engine::GameObject& area = app.CreateGameObject(Utils::NON_SPAWN_AREA_TAG);
    area.SetTag(Utils::NON_SPAWN_AREA_TAG);
    area.transform().SetPosition(centre);
    auto& volume = area.AddComponent<engine::BoxCollider>();
    volume.SetSize(size);
    volume.SetIsTrigger(true);
    return area;
}

}  // namespace content::map
