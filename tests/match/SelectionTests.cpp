// The pick of the next game mode and map: weights, preference for what has not come up, no
// repeats within a match, and the bounded fallbacks when the enabling rules are broken.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Random.h"
#include "game/match/GameChooser.h"

namespace {

std::shared_ptr<Game> Mode(GameCategory category, int weight = 10) {
    auto game = std::make_shared<Game>();
    game->category = category;
    game->weight = weight;
    return game;
}
std::shared_ptr<Map> Field(GameCategory category, int weight = 10) {
    auto map = std::make_shared<Map>();
    map->category = category;
    map->weight = weight;
    return map;
}

struct Session {
    std::vector<std::shared_ptr<Game>> games;
    std::vector<std::shared_ptr<Map>> maps;
    int lastGameModeIndex = -1;
    std::vector<int> usedGames;
    std::vector<int> usedMaps;
    engine::Random random;

    GameChooser::Choice Choose(int round) {
        return GameChooser::Choose({games, maps}, {lastGameModeIndex, usedGames, usedMaps}, round, 5, random);
    }
};

TEST(Selection, WeightedPickFollowsTheScriptedDraw) {
    struct Case {
        std::vector<float> weights;
        double unit;  // the draw, as a share of the total weight
        int picked;
    };
    const std::vector<Case> cases = {
        {{10, 30}, 0.0, 0},  {{10, 30}, 0.24, 0}, {{10, 30}, 0.25, 1},  // r = 10 is not below 10
        {{10, 30}, 0.99, 1}, {{10, 30}, 1.0, 0},                        // r = total: the first
        {{0, 0, 0}, 0.5, 0},                                            // all weightless: the first
        {{5, 0, 5}, 0.5, 2},                                            // a weightless one is skipped
    };
    for (const Case& c : cases) {
        engine::Random random;
        random.Script({c.unit});
        std::vector<int> candidates;
        for (size_t i = 0; i < c.weights.size(); ++i) candidates.push_back(int(i) + 10);
        EXPECT_EQ(GameChooser::GetWeightedRandomIndex(candidates, c.weights, random), c.picked + 10)
            << c.unit;
    }
    engine::Random random;
    EXPECT_EQ(GameChooser::GetWeightedRandomIndex({}, {}, random), -1);
}

TEST(Selection, RoundsOnASmallTableAvoidRepeatsAndPreferTheLongUnchosen) {
    Session s;
    s.games = {Mode(GameCategory::SURVIVAL), Mode(GameCategory::RACE), Mode(GameCategory::SURVIVAL)};
    s.maps = {Field(GameCategory::SURVIVAL), Field(GameCategory::RACE), Field(GameCategory::SURVIVAL)};
    s.lastGameModeIndex = 1;  // ended the previous match
    // Round 1: the last mode is left out of {0, 1, 2} -> {0, 2}; the draw picks 2, then map 0 of
    // the survival maps {0, 2}.
    s.random.Script({0.9, 0.1});
    GameChooser::Choice c = s.Choose(1);
    EXPECT_EQ(c.gameModeIndex, 2);
    EXPECT_EQ(c.mapIndex, 0);
    EXPECT_EQ(s.usedGames, (std::vector<int>{2}));
    // Round 2: unused modes {0, 1}; a high draw picks 1, the only race map.
    s.random.Script({0.9, 0.5});
    c = s.Choose(2);
    EXPECT_EQ(c.gameModeIndex, 1);
    EXPECT_EQ(c.mapIndex, 1);
    // Round 3: only mode 0 is unused; survival map 2 (map 0 was used).
    s.random.Script({0.0, 0.0});
    c = s.Choose(3);
    EXPECT_EQ(c.gameModeIndex, 0);
    EXPECT_EQ(c.mapIndex, 2);
    // Round 4: every mode used: the list is emptied; every survival map used: one use of each goes.
    s.random.Script({0.0, 0.0});
    c = s.Choose(4);
    EXPECT_EQ(c.gameModeIndex, 0);
    EXPECT_EQ(s.usedGames, (std::vector<int>{0}));
    EXPECT_EQ(c.mapIndex, 0);
    EXPECT_EQ(s.usedMaps, (std::vector<int>{1, 0}));

    // A mode not chosen for 5 selections is preferred, even though it was used in this match.
    s.games[1]->notChosenCounter = 5;
    s.random.Script({0.0, 0.0});
    EXPECT_EQ(s.Choose(5).gameModeIndex, 1);
    EXPECT_EQ(s.games[1]->notChosenCounter, 0);
    EXPECT_EQ(s.games[0]->notChosenCounter, 1);  // chosen in round 4, not in round 5
}

TEST(Selection, OneEnabledModePlaysEveryRound) {
    Session s;
    s.games = {Mode(GameCategory::SURVIVAL), Mode(GameCategory::SURVIVAL)};
    s.games[1]->isDisabled = true;
    s.maps = {Field(GameCategory::SURVIVAL)};
    for (int round = 1; round <= 4; ++round) EXPECT_EQ(s.Choose(round).gameModeIndex, 0) << round;
    EXPECT_EQ(s.games[1]->notChosenCounter, 0);  // a disabled mode's counter stays at 0
}

// Broken enabling rules (stored by an older table, say) must not hang the host: with nothing
// enabled the pick falls back to the whole table.
TEST(Selection, NothingEnabledStillEndsWithAPick) {
    Session s;
    s.games = {Mode(GameCategory::RACE), Mode(GameCategory::RACE)};
    s.games[0]->isDisabled = s.games[1]->isDisabled = true;
    s.maps = {Field(GameCategory::SURVIVAL), Field(GameCategory::RACE)};
    s.maps[1]->isDisabled = true;
    s.usedMaps = {1, 1};
    s.random.Script({0.0, 0.0});
    const GameChooser::Choice c = s.Choose(1);
    EXPECT_EQ(c.gameModeIndex, 0);
    EXPECT_EQ(c.mapIndex, 1);  // the race category's only map
    s.maps.pop_back();         // a category with no map at all: any map
    s.random.Script({0.0, 0.0});
    EXPECT_EQ(s.Choose(2).mapIndex, 0);
}

}  // namespace
