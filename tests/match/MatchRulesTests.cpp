// The pure rules of the match: countdown arithmetic, heartbeat failures, the end-of-round choice.
#include <gtest/gtest.h>

#include <vector>

#include "game/match/CountdownMath.h"
#include "game/match/LobbyHeartbeatPolicy.h"
#include "game/match/RoundEndDecision.h"

namespace {

TEST(CountdownMath, StampAndRemainingTime) {
    // The fraction is dropped, so a countdown may be stamped up to a second before it really
    // began. That is why 11 seconds stamped from 100.4 first show 10.
    EXPECT_EQ(CountdownMath::StampStartTime(100.4), 100);
    EXPECT_EQ(CountdownMath::StampStartTime(100.0), 100);
    // 11 s stamped at 100.4: first shows 10, still 1 just before 110, over once past 110.
    EXPECT_EQ(CountdownMath::RemainingTime(11, 100, 100.4), 10);
    // 11 - 9.99 = 1.01, which rounds down to 1. Just past 110 the rest is 0.99, which gives 0, and
    // 0 already counts as over, so the end comes one second before stamp plus duration.
    EXPECT_EQ(CountdownMath::RemainingTime(11, 100, 109.99), 1);
    EXPECT_FALSE(CountdownMath::IsOver(CountdownMath::RemainingTime(11, 100, 109.99)));
    EXPECT_TRUE(CountdownMath::IsOver(CountdownMath::RemainingTime(11, 100, 110.01)));
    // A whole-number stamp first shows the full duration.
    EXPECT_EQ(CountdownMath::RemainingTime(11, 100, 100.0), 11);
    // Duration 0 is over at once.
    EXPECT_TRUE(CountdownMath::IsOver(CountdownMath::RemainingTime(0, 100, 100.2)));
}

// Minutes are never carried into hours, so 6000 seconds read 100:00, and a value below zero shows
// the same label as zero. A countdown read after its end can yield such a value.
TEST(CountdownMath, Labels) {
    struct Case {
        int remaining;
        const char* label;
    };
    for (const Case& c : std::vector<Case>{{75, "01:15"},
                                           {9, "00:09"},
                                           {125, "02:05"},
                                           {0, "00:00"},
                                           {-1, "00:00"},
                                           {600, "10:00"},
                                           {6000, "100:00"}})
        EXPECT_EQ(CountdownMath::FormatLabel(c.remaining), c.label) << c.remaining;
}

// The tick rule seen over the values one countdown passes through.
std::vector<std::pair<int, float>> Ticks(std::vector<int> values, bool on = true) {
    std::vector<std::pair<int, float>> out;
    // TickPitch takes this by reference and uses it to remember the previous value, so one
    // variable must live through the whole sequence. Made afresh for each value, it would let a
    // repeated second tick again.
    int32_t last = 0;
    for (int v : values) {
        const float pitch = CountdownMath::TickPitch(on, v, last);
        // A pitch of zero means no tick, so only the values that sound are collected.
        if (pitch > 0) out.push_back({v, pitch});
    }
    return out;
}

TEST(CountdownMath, LastThreeTicks) {
    using T = std::vector<std::pair<int, float>>;
    // Values repeat because several frames fall within one second, yet each second ticks once. 3,
    // 2 and 1 sound at normal pitch and the final 0 at 1.5.
    EXPECT_EQ(Ticks({6, 5, 5, 4, 4, 3, 3, 2, 1, 1, 0}), (T{{3, 1.f}, {2, 1.f}, {1, 1.f}, {0, 1.5f}}));
    EXPECT_EQ(Ticks({6, 5, 4, 3, 2, 1, 0}, false), T{});
    // Started with 3: shows 2 first, which never ticks.
    EXPECT_EQ(Ticks({2, 2, 1, 0}), (T{{1, 1.f}, {0, 1.5f}}));
}

TEST(CountdownMath, IntensePhaseAndPitchRamp) {
    // The phase begins at the threshold itself: 6 is still outside, 5 is in. At 4 the last
    // argument set to true, or the first set to false, is enough to prevent the entry.
    EXPECT_FALSE(CountdownMath::EntersIntensePhase(true, 6, 5, false));
    EXPECT_TRUE(CountdownMath::EntersIntensePhase(true, 5, 5, false));
    EXPECT_FALSE(CountdownMath::EntersIntensePhase(true, 4, 5, true));
    EXPECT_FALSE(CountdownMath::EntersIntensePhase(false, 4, 5, false));
    EXPECT_FLOAT_EQ(CountdownMath::RampPitch(1, 2, 0, 5), 1);
    // Halfway through the ramp, 2.5 of 5, the pitch is halfway from 1 to 2. Past the end, as with
    // 9 of 5, it stays at 2 and does not climb on.
    EXPECT_FLOAT_EQ(CountdownMath::RampPitch(1, 2, 2.5f, 5), 1.5f);
    EXPECT_FLOAT_EQ(CountdownMath::RampPitch(1, 2, 9, 5), 2);
}

// Plays sequences of results against one policy each, since the outcome of a failure depends on
// the failures before it as well as on its code.
TEST(LobbyHeartbeatPolicy, FailuresByCode) {
    using O = LobbyHeartbeatPolicy::Outcome;
    struct Step {
        int code;  // 0: success
        O expected;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The last case fixes the order of the two rules. 16001 alone ends the session without an
    // error, but as the third failure in a row it closes with one, so the count is judged before
    // the code.
    const std::vector<Case> cases = {
        {"three in a row", {{16000, O::Continue}, {16999, O::Continue}, {16000, O::CloseWithError}}},
        {"lobby not found at once", {{16001, O::ShutDownWithoutError}}},
        {"network error at once", {{16998, O::ShutDownWithoutError}}},
        {"other codes continue", {{16002, O::Continue}, {16004, O::Continue}}},
        {"success resets",
         {{16000, O::Continue},
          {16000, O::Continue},
          {0, O::Continue},
          {16000, O::Continue},
          {16000, O::Continue},
          {16000, O::CloseWithError}}},
        {"third failure wins over 16001",
         {{16000, O::Continue}, {16000, O::Continue}, {16001, O::CloseWithError}}},
    };
    for (const Case& c : cases) {
        // The policy works on this variable through a reference, so the count lives with the
        // caller and can be read here. It starts at 0 for each case, which keeps the sequences
        // independent.
        int count = 0;
        LobbyHeartbeatPolicy policy(count);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            if (c.steps[i].code == 0) {
                policy.OnSuccess();
                // One success wipes the whole run, so it takes three new failures to close the
                // lobby, as "success resets" plays through.
                EXPECT_EQ(count, 0) << c.what;
                continue;
            }
            // The call itself counts the failure, so it must be made exactly once per step.
            EXPECT_EQ(policy.OnFailure(c.steps[i].code), c.steps[i].expected) << c.what << " step " << i;
        }
    }
}

// The alive count decides first. Two or more play on whatever the round, and none go back to the
// lobby. The round matters only for a single survivor, who wins from round 1 on but not in round
// 0.
TEST(RoundEndDecision, ByAliveCountAndRound) {
    using N = RoundEndDecision::Next;
    struct Case {
        int alive, round;
        N next;
    };
    for (const Case& c : std::vector<Case>{{3, 2, N::GameSelection},
                                           {2, 0, N::GameSelection},
                                           {1, 3, N::Winner},
                                           {1, 1, N::Winner},
                                           {1, 0, N::Lobby},  // first round abandoned back to 0
                                           {0, 4, N::Lobby},
                                           {0, 0, N::Lobby}})
        EXPECT_EQ(RoundEndDecision::Decide(c.alive, c.round), c.next)
            << c.alive << " alive, round " << c.round;
}

}  // namespace
