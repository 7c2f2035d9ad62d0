#pragma once

#include <string>

// The end-of-round choice of the match manager: more than one player alive goes on to the next
// selection; one player alive in a counted round has won; anything else (nobody alive, or one player
// left in a round that was abandoned back to 0) returns everyone to the lobby.
struct RoundEndDecision {
    enum class Next { GameSelection, Winner, Lobby };

    static Next Decide(int alivePlayerCount, int currentRoundNumber) {
        if (alivePlayerCount > 1) return Next::GameSelection;
        if (alivePlayerCount == 1 && currentRoundNumber > 0) return Next::Winner;
        return Next::Lobby;
    }
};
