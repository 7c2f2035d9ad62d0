#pragma once

#include <cstdint>
#include <optional>

#include "engine/math/Vector3.h"

// The host's check of a melee hit relayed by the attacker's peer. The attacker's peer decides the hit,
// so the host only refuses what no honest swing can send: a direction that is not a finite vector, a
// hit from or on a player already out, or one on the sender's own character; force and damage are
// held within the largest values any attack trigger is configured with.
struct MeleeHit {
    engine::Vector3 direction;
    int32_t force = 0;
    int32_t damage = 0;
};

struct MeleeLimits {
    int32_t maxForce = 0;
    int32_t maxDamage = 0;
};

struct MeleeParties {
    bool senderOwnsVictim = false;
    bool senderOut = false;  // dead here, or eliminated in the roster
    bool victimOut = false;
};

enum class MeleeRejection { None, NonFiniteDirection, OwnCharacter, SenderOut, VictimOut };

struct MeleeVerdict {
    MeleeRejection rejection = MeleeRejection::None;
    MeleeHit hit;  // clamped; meaningful when not rejected
};

MeleeVerdict CheckRelayedHit(const MeleeHit& hit, const MeleeLimits& limits, const MeleeParties& parties);

// The name of a rejection for the host's warning.
const char* MeleeRejectionText(MeleeRejection rejection);
