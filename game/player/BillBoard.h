#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "game/player/TransformRef.h"

namespace engine {
class Transform;
}

class PlayerManager;

// Keeps a player's name tag above the head and turned towards the camera, on every copy. It runs
// after the frame's updates, once the head and the camera have moved.
class BillBoard : public engine::Behaviour {
public:
    engine::Ref<PlayerManager> playerManager;
    TransformRef headTransform;
    float y_offset = 1;  // metres above the head
    TransformRef camTransform;

    void Start() override;
    void LateUpdate() override;
};
