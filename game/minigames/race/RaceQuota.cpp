/*
 * Turns an elimination share into places.
 */
#include "game/minigames/race/RaceQuota.h"

#include <cmath>

int RaceQuota(int alivePlayers, float eliminationPercentage) {
    if (alivePlayers == 1 || eliminationPercentage <= 0) return alivePlayers;
    const float share = eliminationPercentage * static_cast<float>(alivePlayers);
    // For 5 racers at 0.3, 1.5 rounds up to 2, leaving 3.
    return alivePlayers - static_cast<int>(std::ceil(share));
}
