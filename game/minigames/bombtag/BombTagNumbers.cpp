#include "game/minigames/bombtag/BombTagNumbers.h"

#include <algorithm>
#include <cmath>

BombTagNumbers BombTagNumbers::Calculate(int alive, float eliminationPercentage, int32_t defaultBombRounds) {
    const int32_t rounds = std::max<int32_t>(defaultBombRounds, 1);
    BombTagNumbers numbers;
    // Small rounds play down to one player; larger ones eliminate a share (single precision, so
    // 0.3 x 10 is exactly 3 and is not rounded up).
    numbers.eliminations =
        alive < 5 ? alive - 1
                  : static_cast<int32_t>(std::ceil(eliminationPercentage * static_cast<float>(alive)));
    numbers.playerToBombInEachRound =
        numbers.eliminations < rounds
            ? 1
            : static_cast<int32_t>(
                  std::ceil(static_cast<float>(numbers.eliminations) / static_cast<float>(rounds)));
    numbers.finalBombRounds = numbers.eliminations / numbers.playerToBombInEachRound;
    numbers.playersToEliminateInWholeMatch =
        std::min(numbers.eliminations, numbers.playerToBombInEachRound * numbers.finalBombRounds);
    return numbers;
}
