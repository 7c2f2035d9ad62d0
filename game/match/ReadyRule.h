#pragma once

#include <algorithm>
#include <cmath>

// The lobby's ready-up rule: how many players must be ready, and how long the countdown to the
// match then runs (longest for two players, shortest for a full session).
struct ReadyRule {
    // The share is multiplied in single precision, as stored: 0.6 x 25 rounds up to 16.
    static int PlayersNeeded(float share, int playerCount) {
        const float product = share * static_cast<float>(playerCount);
        return static_cast<int>(std::ceil(product));
    }

    // max - (max - min) x (n - 1) / (maxPlayers - 1) in whole numbers, kept within [min, max].
    static int CountdownSeconds(int maxSeconds, int minSeconds, int playerCount, int maxPlayers) {
        if (maxPlayers < 2) return minSeconds;  // a session of one never counts down
        const int t = maxSeconds - (maxSeconds - minSeconds) * (playerCount - 1) / (maxPlayers - 1);
        return std::clamp(t, minSeconds, maxSeconds);
    }
};
