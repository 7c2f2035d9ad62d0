// The round handlers' numbers: bomb tag's plan, the stick count, the distinct draws and the
// jump-rush bar's speed-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/Random.h"
#include "game/minigames/DistinctDraw.h"
#include "game/minigames/bombtag/BombTagNumbers.h"
#include "game/minigames/jumprush/SpinSchedule.h"
#include "game/minigames/sticktag/StickCount.h"

namespace {

// Calls the round rules directly with plain numbers, without a world or peers, and compares them
// with tables worked out by hand. The counting rules take the number alive and a share, the draw
// takes a seeded or scripted random source, and the spin schedule is stepped at different frame
// lengths. Each schedule carries its own elapsed time, so a fresh one is needed for every
// measurement.
TEST(BombTagNumbers, BombsAndBombRoundsOverPlayerCounts) {
    struct Case {
        int alive;
        int eliminations, bombs, rounds, planned;
    };
    const std::vector<Case> cases = {
        {1, 0, 1, 0, 0},  {2, 1, 1, 1, 1},  {3, 2, 1, 2, 2},  {4, 3, 1, 3, 3},  {5, 2, 1, 2, 2},
        {6, 2, 1, 2, 2},  {7, 3, 1, 3, 3},  {10, 3, 1, 3, 3}, {11, 4, 2, 2, 4}, {13, 4, 2, 2, 4},
        {14, 5, 2, 2, 4}, {16, 5, 2, 2, 4}, {17, 6, 2, 3, 6}, {20, 6, 2, 3, 6}, {21, 7, 3, 2, 6},
        {26, 8, 3, 2, 6}, {27, 9, 3, 3, 9}, {30, 9, 3, 3, 9},
    };
    // In these rows up to four alive lose all but one, and larger groups lose 0.3 of their number,
    // rounded up. With 14 alive that is 5 eliminations: 2 bombs at once, 2 whole rounds and so 4
    // planned, since a round that cannot use every bomb is dropped.
    for (const Case& c : cases) {
        const BombTagNumbers n = BombTagNumbers::Calculate(c.alive, 0.3f, 3);
        EXPECT_EQ(n.eliminations, c.eliminations) << c.alive << " alive";
        EXPECT_EQ(n.playerToBombInEachRound, c.bombs) << c.alive << " alive";
        EXPECT_EQ(n.finalBombRounds, c.rounds) << c.alive << " alive";
        EXPECT_EQ(n.playersToEliminateInWholeMatch, c.planned) << c.alive << " alive";
    }
}

TEST(BombTagNumbers, ABombRoundCountOfZeroOrLessCountsAsOne) {
    for (int32_t rounds : {0, -2}) {
        const BombTagNumbers n = BombTagNumbers::Calculate(10, 0.3f, rounds);
        // Ten alive means 3 eliminations, and squeezed into a single round they need 3 bombs at
        // once.
        EXPECT_EQ(n.playerToBombInEachRound, 3) << rounds;
        EXPECT_EQ(n.finalBombRounds, 1) << rounds;
    }
}

TEST(StickCount, SticksOverPlayerCounts) {
    const std::vector<std::pair<int, int32_t>> cases = {{2, 1},  {3, 1},  {4, 2},  {5, 2},  {6, 3},
                                                        {7, 3},  {8, 3},  {9, 3},  {10, 3}, {11, 4},
                                                        {13, 4}, {14, 5}, {16, 5}, {17, 6}, {20, 6}};
    // Up to six alive half of them get a stick, rounded down, so 6 gives 3; the larger groups use
    // the share rounded up. The row for 10 depends on single precision: in double precision 0.3f
    // times 10 lies just above 3 and would round up to 4.
    for (auto [alive, sticks] : cases) EXPECT_EQ(StickCount(alive, 0.3f), sticks) << alive << " alive";
}

TEST(DrawDistinct, DrawsDistinctIdsAndNeverMoreThanThereAre) {
    engine::Random random;
    random.InitState(7);
    const std::vector<uint64_t> ids = {4, 8, 15, 16, 23};
    for (int round = 0; round < 50; ++round) {
        const std::vector<uint64_t> drawn = DrawDistinct(ids, 3, random);
        ASSERT_EQ(drawn.size(), 3u);
        // A set drops duplicates, so a repeated id would make it smaller than 3.
        EXPECT_EQ(std::set<uint64_t>(drawn.begin(), drawn.end()).size(), 3u);
        for (uint64_t id : drawn) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
    }
    // A repeated position is drawn again: the scripted draws pick positions 1, 1, then 0.
    random.Script({0.2, 0.2, 0.0});
    // Of five ids, 0.2 picks position 1, which is 8. The second 0.2 repeats it and is thrown away,
    // and 0.0 then picks 4. The result keeps the order of drawing.
    EXPECT_EQ(DrawDistinct(ids, 2, random), (std::vector<uint64_t>{8, 4}));
    random.ClearScript();

    // Asking for 9 of 5 must end with all five instead of drawing forever. Their order is random,
    // hence the sort before comparing.
    std::vector<uint64_t> all = DrawDistinct(ids, 9, random);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, ids);
    EXPECT_TRUE(DrawDistinct({}, 2, random).empty());
    EXPECT_TRUE(DrawDistinct(ids, -1, random).empty());
}

// Steps the schedule at `dt` until `seconds` have passed and returns the speed of the frame then.
float SpeedAfter(SpinSchedule& schedule, float seconds, float dt) {
    float speed = 0;
    // The small margin keeps rounding in frame * dt from adding a frame when the product lands
    // just under the target.
    for (int frame = 0; frame * dt < seconds - 1e-4f; ++frame) schedule.Step(dt, speed);
    float now = 0;
    schedule.Step(dt, now);
    return now;
}

TEST(SpinSchedule, TheBarSpeedsUpThroughItsPhases) {
    struct Case {
        float seconds;
        float speed;
    };
    // The bar reaches 30 in a 2 s start-up, then climbs to 60 over 73.33 s, so halfway, at 38.67
    // s, it turns at 45. The last phase heads for 80 over 16.67 s; at 90 s it is 14.67 s in, which
    // gives 60 + 20 * 0.88 = 77.6.
    const std::vector<Case> cases = {{1, 15}, {2, 30}, {38.67f, 45}, {75.33f, 60}, {90, 77.6f}};
    for (float dt : {0.02f, 1.0f / 144}) {
        for (const Case& c : cases) {
            SpinSchedule schedule(30, 60, 80, 90);
            EXPECT_NEAR(SpeedAfter(schedule, c.seconds, dt), c.speed, 0.3f) << c.seconds << " s at dt " << dt;
        }
    }
    SpinSchedule schedule(30, 60, 80, 90);
    EXPECT_NEAR(schedule.middleLength(), 73.33f, 0.01f);
    EXPECT_NEAR(schedule.lastLength(), 16.67f, 0.01f);
    float speed = 0;
    int frames = 0;
    while (schedule.Step(0.02f, speed)) ++frames;
    EXPECT_NEAR(frames * 0.02f, 92.0f, 0.1f) << "the schedule outlasts the 90-second round";
}

TEST(SpinSchedule, AShortRoundHasNoMiddlePhase) {
    // The middle length comes out at zero or less for a 2 s round, so that phase has to be skipped
    // and not run backwards.
    SpinSchedule schedule(30, 60, 80, 2);
    EXPECT_LE(schedule.middleLength(), 0);
    // Right after the start-up the last phase begins at the middle speed.
    EXPECT_NEAR(SpeedAfter(schedule, 2.02f, 0.02f), 60, 0.5f);
}

TEST(SpinSchedule, TheSlowDownStopsTheBarInTwoSeconds) {
    EXPECT_FLOAT_EQ(SlowDownSpeed(77.6f, 0), 77.6f);
    EXPECT_FLOAT_EQ(SlowDownSpeed(80, 1), 40);
    EXPECT_FLOAT_EQ(SlowDownSpeed(80, 2), 0);
    // Past two seconds the speed holds at zero; the straight line would give -40 here and turn the
    // bar the other way.
    EXPECT_FLOAT_EQ(SlowDownSpeed(80, 3), 0);
}

}  // namespace
