#pragma once

#include <cstdint>

#include "engine/Behaviour.h"

// The trigger volume of a swing: the bare-hand push of the player object or a held item's trigger.
// Its object is switched on for the length of a swing on the attacker's peer; the first contact of
// any kind decides the hit and spends the swing.
class AttackTrigger : public engine::Behaviour {
public:
    bool enableDamage = false;
    int32_t minDamageAmountOnHit = 0;
    int32_t maxDamageAmountOnHit = 0;  // exclusive
    int32_t knockbackForce = 10;
    bool oneTimeHit = false;  // this swing has hit

    void OnTriggerEnter(engine::Collider& other) override;
};
