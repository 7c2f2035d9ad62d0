#pragma once

#include <cstdint>

// Bomb tag's plan for one round from the alive count: how many players to eliminate, how many bombs
// each bomb round hands out and how many bomb rounds to play.
struct BombTagNumbers {
    int32_t eliminations = 0;  // wanted over the whole round
    int32_t playerToBombInEachRound = 0;
    int32_t finalBombRounds = 0;
    int32_t playersToEliminateInWholeMatch = 0;  // bombs x rounds when that is fewer

    // A `defaultBombRounds` of 0 or less counts as 1 (it divides the eliminations).
    static BombTagNumbers Calculate(int alive, float eliminationPercentage, int32_t defaultBombRounds);
};
