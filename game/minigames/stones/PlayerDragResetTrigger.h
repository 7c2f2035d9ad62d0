#pragma once

#include "engine/Behaviour.h"

// A volume that frees the own player from a trap tile's slow-down when it walks in.
class PlayerDragResetTrigger : public engine::Behaviour {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};
