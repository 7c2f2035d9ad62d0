/*
 * Start picks the camera once; each LateUpdate then moves the tag to head height and turns it,
 * computing the rotation from the position just set.
 */
#include "game/player/BillBoard.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "game/app/ui/UIHider.h"
#include "game/player/PlayerManager.h"

void BillBoard::Start() {
    engine::Camera* camera =
        playerManager && playerManager->mainCamera ? playerManager->mainCamera.Get() : engine::Camera::main();
    if (camera) camTransform = TransformRef(camera->transform());
    // The other players' tags follow the interface hider's shown or hidden state.
    if (playerManager && !playerManager->isLocal)
        if (UIHider* hider = UIHider::Instance().Get()) hider->AddObject(gameObject());
}

void BillBoard::LateUpdate() {
    engine::Transform* head = headTransform.Get();
    engine::Transform* cam = camTransform.Get();
    if (!head) return;
    // Only the height comes from the head: at 1.7 with an offset of 1 the tag sits at 2.7, with x
    // and z unchanged.
    engine::Vector3 position = transform().position();
    position.y = head->position().y + y_offset;
    transform().SetPosition(position);
    if (cam) {
        const engine::Vector3 away = position - cam->position();
        // A near-zero vector has no direction, so the last rotation stays.
        if (away.sqrMagnitude() > engine::Vector3::kEpsilon)
            transform().SetRotation(engine::Quaternion::LookRotation(away));
    }
}
