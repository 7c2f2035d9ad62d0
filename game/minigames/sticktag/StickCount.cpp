/*
 * Turns the alive count into a stick count: 8 players at 0.3 give ceil(2.4) = 3.
 */
#include "game/minigames/sticktag/StickCount.h"

#include <cmath>

int32_t StickCount(int alive, float eliminationPercentage) {
    if (alive < 4) return 1;
    if (alive < 6) return 2;
    if (alive < 8) return 3;
    return static_cast<int32_t>(std::ceil(eliminationPercentage * static_cast<float>(alive)));
}
