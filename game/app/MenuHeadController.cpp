#include "game/app/MenuHeadController.h"

#include "engine/App.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/math/Vector3.h"
#include "game/app/Utils.h"

void MenuHeadController::Start() {
    isTouchControls = Utils::isTouchControls();
}

void MenuHeadController::Update() {
    const engine::Input& input = app().input();
    if (!isTouchControls) {
        MoveTargetToPos(input.mousePosition());
        return;
    }
    // Between touches the avatar keeps looking where the finger was last; before the first touch
    // it does not move at all.
    if (input.touchCount() > 0) touchPosition = input.GetTouch(0).position;
    if (touchPosition.sqrMagnitude() < 1e-10f) return;
    MoveTargetToPos(touchPosition);
}

void MenuHeadController::MoveTargetToPos(engine::Vector2 pos) {
    engine::GameObject* target = headTarget.Get();
    engine::Camera* camera = cam.Get();
    if (!target || !camera) return;
    engine::Transform& t = target->transform();
    const engine::Vector3 current = t.position();
    // The target's world z stands in for the depth in front of the camera.
    const engine::Vector3 world = camera->ScreenToWorldPoint({pos.x, pos.y, current.z});
    const engine::Vector3 goal(world.x, world.y, current.z);
    t.SetPosition(engine::Vector3::Lerp(current, goal, lerpSpeed * app().time().deltaTime));
}
