#pragma once

#include <memory>
#include <vector>

#include "game/match/Game.h"

namespace engine {
class Random;
}

// The host's pick of the next game mode and a map of its category: by weight, preferring what has
// not come up for `threshold` selections, avoiding repeats within a match, and keeping the counters
// and used lists. Every loop that rebuilds a candidate list is bounded: with the enabling rules
// broken (no enabled mode, or a category without an enabled map) the pick falls back to the whole
// table instead of hanging.
class GameChooser {
public:
    struct Choice {
        int gameModeIndex = 0;
        int mapIndex = 0;
    };
    struct Tables {
        const std::vector<std::shared_ptr<Game>>& games;
        const std::vector<std::shared_ptr<Map>>& maps;
    };
    struct History {
        int& lastGameModeIndex;
        std::vector<int>& usedGameModeIndexes;
        std::vector<int>& usedMapIndexes;
    };

    // A random float r in [0, total weight]; the first candidate whose running weight sum exceeds r,
    // else the first candidate. An empty list gives -1.
    static int GetWeightedRandomIndex(const std::vector<int>& candidates, const std::vector<float>& weights,
                                      engine::Random& random);

    // Needs at least one game mode and one map.
    static Choice Choose(Tables tables, History history, int currentRoundNumber, int threshold,
                         engine::Random& random);

private:
    static int ChooseGameMode(Tables tables, History history, int threshold, engine::Random& random);
    static int ChooseMap(Tables tables, History history, GameCategory category, int threshold,
                         engine::Random& random);
};
