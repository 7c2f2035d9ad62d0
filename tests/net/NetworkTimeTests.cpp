#include <gtest/gtest.h>

#include <cmath>

#include "net/NetworkTime.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

TEST(NetworkTimeTests, ClientsAgreeWithTheHostsClockDespiteLatencyAndOffsets) {
    auto options = Options(3);
    options.latency = 0.1;
    options.clockOffsets = {5, 1000, -4.5, 0.37};
    NetWorld world(options);
    ASSERT_TRUE(world.ConnectAll());
    world.StepFrames(150);
    for (int frame = 0; frame < 50; ++frame) {
        world.Step();
        const double host = world.manager(0).ServerTime();
        for (size_t i = 1; i < world.size(); ++i)
            ASSERT_NEAR(world.manager(i).ServerTime(), host, 0.05) << "client " << i << " frame " << frame;
    }
    // The host's clock is the session's: it starts near 0 whatever its own clock says.
    EXPECT_LT(world.manager(0).ServerTime(), 10);
}

TEST(NetworkTimeTests, TheEstimateNeverRunsBackwards) {
    auto options = Options(1);
    options.latency = 0.25;
    NetWorld world(options);
    ASSERT_TRUE(world.ConnectAll());
    double previous = world.manager(1).ServerTime();
    for (int frame = 0; frame < 400; ++frame) {
        // The round trip shrinks abruptly: the estimate jumps back toward an earlier time.
        if (frame == 100) {
            net::LinkConditions fast;
            fast.latency = 0.01;
            world.network().SetDefaultLink(fast);
        }
        world.Step();
        const double now = world.manager(1).ServerTime();
        ASSERT_GE(now, previous) << "frame " << frame;
        previous = now;
    }
    EXPECT_NEAR(world.manager(1).ServerTime(), world.manager(0).ServerTime(), 0.05);
}

TEST(NetworkTimeTests, SamplesWithTheShortestRoundTripWin) {
    net::NetworkTime time;
    time.StartClient();
    // Server time 10 at the middle of a 0.2 s round trip: offset 10.1 - 0.2.
    time.AddSample(0.0, 10.0, 0.2);
    EXPECT_NEAR(time.ServerTime(0.2), 10.1, 1e-9);
    // A slow sample (1 s round trip) does not move the target.
    time.AddSample(1.0, 11.9, 2.0);
    for (int i = 0; i < 100; ++i) time.Update(2.0 + i * 0.02, 0.02);
    EXPECT_NEAR(time.ServerTime(4.0), 13.9, 1e-6);
}
