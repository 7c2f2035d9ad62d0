/*
 * Judges a hit from the passed values alone, with no game state of its own. The refusals are
 * tested in a fixed order and the first that applies is reported; a hit that passes them is copied
 * with its numbers clamped.
 */
#include "game/player/MeleeHitCheck.h"

#include <algorithm>
#include <cmath>

MeleeVerdict CheckRelayedHit(const MeleeHit& hit, const MeleeLimits& limits, const MeleeParties& parties) {
    MeleeVerdict verdict;
    const engine::Vector3& d = hit.direction;
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
        verdict.rejection = MeleeRejection::NonFiniteDirection;
    else if (parties.senderOwnsVictim)
        verdict.rejection = MeleeRejection::OwnCharacter;
    else if (parties.senderOut)
        verdict.rejection = MeleeRejection::SenderOut;
    else if (parties.victimOut)
        verdict.rejection = MeleeRejection::VictimOut;
    // A refused verdict keeps its default zero hit.
    if (verdict.rejection != MeleeRejection::None) return verdict;
    verdict.hit.direction = d;
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires. With a
    // limit of 40, 500 becomes 40 and -5 becomes 0.
    verdict.hit.force = std::clamp(hit.force, 0, std::max(0, limits.maxForce));
    verdict.hit.damage = std::clamp(hit.damage, 0, std::max(0, limits.maxDamage));
    return verdict;
}

const char* MeleeRejectionText(MeleeRejection rejection) {
    switch (rejection) {
        case MeleeRejection::None:
            return "accepted";
        case MeleeRejection::NonFiniteDirection:
            return "direction is not finite";
        case MeleeRejection::OwnCharacter:
            return "the sender owns the victim";
        case MeleeRejection::SenderOut:
            return "the attacker is out";
        case MeleeRejection::VictimOut:
            return "the victim is out";
    }
    // Reached only by a value outside the enumerators.
    return "rejected";
}
