#pragma once

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/render/Camera.h"

// The menu avatar looks at the pointer: its look target glides toward the point under the mouse
// (or the last touch on phones) in the target's own depth plane.
class MenuHeadController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> headTarget;  // the object whose transform the avatar looks at
    engine::Ref<engine::Camera> cam;
    float lerpSpeed = 5;  // fraction of the remaining way per second
    bool isTouchControls = false;
    engine::Vector2 touchPosition;  // the last touch; zero until the first one

    void Start() override;
    void Update() override;

    // Moves the target toward the world point under screen pixel pos, keeping its own z.
    void MoveTargetToPos(engine::Vector2 pos);
};
