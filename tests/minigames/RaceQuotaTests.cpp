// The number of racers who may finish, over player counts and shares.
#include <gtest/gtest.h>

#include "game/minigames/race/RaceQuota.h"

TEST(RaceQuota, QualifyingQuotaOverPlayerCounts) {
    // 0.3 of 10 is exactly 3 in single precision: a product taken in double precision gives 6.
    const int expected[] = {1, 1, 2, 2, 3, 4, 4, 5, 6, 7, 7, 8};
    for (int alive = 1; alive <= 12; ++alive) EXPECT_EQ(RaceQuota(alive, 0.3f), expected[alive - 1]) << alive;
    struct Case {
        int alive;
        float share;
        int quota;
    };
    for (const Case& c :
         {Case{1, 0.9f, 1}, Case{4, 0, 4}, Case{4, -0.5f, 4}, Case{4, 0.5f, 2}, Case{0, 0.3f, 0}})
        EXPECT_EQ(RaceQuota(c.alive, c.share), c.quota) << c.alive << " at " << c.share;
}
