#include "content/match/MapKit.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "game/app/Utils.h"
#include "game/match/SpawnRange.h"
#include "game/match/TimerHandler.h"
#include "net/NetworkObject.h"

namespace content::map {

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
