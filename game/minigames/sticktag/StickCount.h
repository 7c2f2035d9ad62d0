#pragma once

#include <cstdint>

// Number of tag sticks handed out at the start of a stick-tag round with `alive` players: a fixed
// number for small rounds, a share of the players (rounded up) from eight players on.
int32_t StickCount(int alive, float eliminationPercentage);
