// Jump rush played on its map over several peers.
#include <gtest/gtest.h>

#include <cmath>

#include "content/minigames/GameModes.h"
#include "engine/math/Quaternion.h"
#include "game/minigames/jumprush/JumpRushHandler.h"
#include "game/player/Hazards.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MiniGameWorld;
namespace modes = content::minigames;

float BarYaw(MiniGameWorld& w, size_t p) {
    JumpRushHandler* handler = w.HandlerOn<JumpRushHandler>(p);
    return engine::Quaternion::Angle(engine::Quaternion::identity(),
                                     handler->rotateObjectTransform->rotation());
}

TEST(JumpRushRound, TheBarSpeedsUpAndTheLastAliveQualifyAtTheTimeOut) {
    MiniGameWorld w(2, false);
    JumpRushHandler* handler = w.StartRound<JumpRushHandler>(modes::kJumpRushGame, modes::kJumpRushMap);
    ASSERT_NE(handler, nullptr);
    for (size_t p = 0; p < w.size(); ++p) {
        JumpRushHandler* copy = w.HandlerOn<JumpRushHandler>(p);
        EXPECT_TRUE(copy->knockOutScript->enabled()) << p;
    }
    w.StepFor(2.1f);
    EXPECT_NEAR(handler->lastSpeed, 30, 0.5f);
    // Up to 30 degrees per second over the first 2 s (30 degrees), then 0.1 s at 30.
    EXPECT_NEAR(BarYaw(w, 0), 33, 1);
    EXPECT_NEAR(BarYaw(w, 1), BarYaw(w, 0), 3) << "the clients show the host's bar";

    // One player dies; the last ones stay in until the time-out.
    In(w.host(), [&] { NetworkGameManager::Instance()->KillPlayer(w.id(1)); });
    w.StepFor(36.6f);
    EXPECT_NEAR(handler->lastSpeed, 45, 0.5f);
    EXPECT_FALSE(handler->isMatchEnded);
    ASSERT_TRUE(w.StepUntilEnded<JumpRushHandler>(55));
    // The countdown starts on a whole second of server time, so it may end up to 1 s early.
    EXPECT_NEAR(handler->lastSpeed, 77.6f, 1.5f);
    EXPECT_EQ(w.Alive(), 2);
    // The bar slows to a stop over 2 seconds; the hazard goes off with "ROUND OVER" a second after
    // the end.
    const float atEnd = BarYaw(w, 0);
    w.StepFor(1.1f);
    for (size_t p = 0; p < w.size(); ++p)
        EXPECT_FALSE(w.HandlerOn<JumpRushHandler>(p)->knockOutScript->enabled()) << p;
    EXPECT_GT(std::abs(BarYaw(w, 0) - atEnd), 10);
    w.StepFor(1.0f);
    const float stopped = BarYaw(w, 0);
    w.StepFor(0.5f);
    EXPECT_NEAR(BarYaw(w, 0), stopped, 1e-3f);
    std::string next;
    ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kJumpRushMap, &next));
    EXPECT_EQ(next, "Game Selection");
}

TEST(JumpRushRound, TheRoundEndsAtOnceWhenNobodyIsLeft) {
    // The last alive player dies, or leaves instead.
    for (bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "leaves" : "dies");
        MiniGameWorld w(1, false);
        JumpRushHandler* handler = w.StartRound<JumpRushHandler>(modes::kJumpRushGame, modes::kJumpRushMap);
        ASSERT_NE(handler, nullptr);
        w.StepFor(1);
        In(w.host(), [&] { NetworkGameManager::Instance()->KillPlayer(w.id(0)); });
        w.StepFor(0.2f);
        EXPECT_FALSE(handler->isMatchEnded);
        if (leaves)
            w.Leave(1);
        else
            In(w.host(), [&] { NetworkGameManager::Instance()->KillPlayer(w.id(1)); });
        w.StepFor(0.3f);
        EXPECT_TRUE(handler->isMatchEnded);
        std::string next;
        ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kJumpRushMap, &next));
        EXPECT_EQ(next, "Classic Lobby");
    }
}

}  // namespace
