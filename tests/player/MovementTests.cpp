// The character's movement on real physics: stick speeds, crouching and the networked crouch flag,
// jumping, ladders, slopes and edges, and fall damage.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/FallDamage.h"
#include "tests/player/PlayerWorld.h"

namespace {

using engine::Vector3;
using playertest::In;
using playertest::PlayerWorld;

// Leaves out the vertical part, so falling or being held to the ground does not count as walking
// speed.
float HorizontalSpeed(const PlayerManager& player) {
    Vector3 v = player.characterController->velocity();
    v.y = 0;
    return v.magnitude();
}

TEST(Movement, StickSpeedDependsOnSprintAndCrouchNotOnDeflection) {
    PlayerWorld w(0);
    PlayerManager* player = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    engine::Joystick& stick = w.GiveStick(0);
    PlayerController& controller = *player->controller;

    struct Case {
        const char* name;
        engine::Vector2 stick;
        bool sprint, crouch, drag;
        float speed, animatorValue;
    };
    // The dead zone is tested on each axis and not on the stick's length: {0.1, 0.1} is about 0.14
    // long and still gives nothing, while {0.11, 0} walks. The animator value follows the sprint
    // button instead of the real speed, so the dragged sprinter moves at 1 m/s but still shows 1.
    const Case cases[] = {
        {"inside the dead zone", {0.1f, 0.1f}, false, false, false, 0, 0},
        {"just past it walks at full speed", {0.11f, 0}, false, false, false, 5, 0.5f},
        {"walk", {0, 1}, false, false, false, 5, 0.5f},
        {"sprint", {0, 1}, true, false, false, 15, 1},
        {"crouched walk", {0, 1}, false, true, false, 3, 0.5f},
        {"crouched sprint", {0, 1}, true, true, false, 10, 1},
        {"dragged by a trap", {0, 1}, true, false, true, 1, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from the origin again, since a sprint covers up to 15 x 0.6 = 9 m and
        // the cases would add up.
        In(w.host(), [&] { player->transform().SetPosition({0, 0.1f, 0}); });
        controller.sprintButtonEnabled = c.sprint;
        controller.crouchButtonEnabled = c.crouch;
        controller.dragPlayer = c.drag;
        PlayerWorld::Hold(stick, c.stick);
        // Long enough for the animator's value to come within 0.02 of its target before it is
        // read.
        w.StepFor(0.6f);
        EXPECT_NEAR(HorizontalSpeed(*player), c.speed, 0.05f) << c.name;
        EXPECT_NEAR(player->myAnimator->GetFloat("Speed"), c.animatorValue, 0.02f) << c.name;
        // Checked in the uncrouched rows too: the last case follows two crouched ones, so it also
        // shows the character standing up again.
        EXPECT_EQ(controller.isLocalPlayerCrouching, c.crouch) << c.name;
    }
}

TEST(Movement, WalksWhereTheCameraLooksAndTurnsTheBodyThere) {
    PlayerWorld w(0);
    PlayerManager* player = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    engine::Joystick& stick = w.GiveStick(0);
    // With the camera at 90 degrees, pushing the stick forward must move along +x and not along
    // the world's +z.
    player->fpvCamera->SetInitialYRotation(90);  // the first-person camera looks along +x
    PlayerWorld::Hold(stick, {0, 1});
    w.StepFor(1.0f);
    // A copy taken now, as the backward walk below is measured from it.
    const Vector3 p = player->transform().position();
    EXPECT_NEAR(p.x, 5, 0.3f);
    EXPECT_NEAR(p.z, 0, 0.15f);  // the camera turns after the first frame
    EXPECT_NEAR(player->transform().forward().x, 1, 0.01f);

    // Input pointing backwards (more than 136 degrees from the camera) walks backwards: the body
    // keeps facing the camera's side.
    PlayerWorld::Hold(stick, {0, -1});
    // Half a second at 5 m/s is about 2.5 m, so a gain of 2 m leaves some slack. A body that had
    // turned round would show a forward x of -1.
    w.StepFor(0.5f);
    EXPECT_LT(player->transform().position().x, p.x - 2);
    EXPECT_NEAR(player->transform().forward().x, 1, 0.01f);
}

TEST(Movement, CrouchResizesTheCapsuleEverywhereAndStaysDownUnderACeiling) {
    PlayerWorld w(1);
    w.Spawn(0, {-5, 0.1f, -5});
    PlayerManager* own = w.Spawn(1, {0, 0.1f, 0});
    w.Enable(1);
    PlayerManager* hostCopy = w.Character(0, 1);
    PlayerController& controller = *own->controller;

    // Down, up, down again: the other peer's copy follows without drifting.
    for (bool crouched : {true, false, true}) {
        controller.crouchButtonEnabled = crouched;
        w.StepFor(0.6f);
        // The centre is half the height, 0.8 for 1.6 and 1.0 for 2.0, which keeps the capsule's
        // bottom at the feet in both poses.
        const float height = crouched ? 1.6f : 2.0f;
        EXPECT_FLOAT_EQ(own->characterController->height(), height);
        EXPECT_FLOAT_EQ(own->characterController->center().y, crouched ? 0.8f : 1.0f);
        // The flag is read on the host's copy, so this also covers its journey from the owning
        // client.
        EXPECT_EQ(hostCopy->controller->isPlayerCrouching.Value(), crouched);
        EXPECT_FLOAT_EQ(hostCopy->characterController->height(), height);
        EXPECT_FLOAT_EQ(hostCopy->characterController->center().y, crouched ? 0.8f : 1.0f);
        EXPECT_EQ(hostCopy->myAnimator->GetBool("Crouch"), crouched) << "the animator follows the owner";
    }

    // A ceiling at 1.8 m: standing up is refused until the headroom probe is free.
    engine::GameObject& ceiling = w.Box(1, "Ceiling", {0, 2.0f, 0}, {4, 0.4f, 4});
    // The button holds the wish and isLocalPlayerCrouching the actual pose. The ceiling's
    // underside at 1.8 m is above the crouched 1.6 and below the standing 2.0, so here the two
    // differ.
    controller.crouchButtonEnabled = false;
    w.StepFor(0.3f);
    EXPECT_TRUE(controller.isLocalPlayerCrouching);
    EXPECT_FLOAT_EQ(own->characterController->height(), 1.6f);
    // Nothing is pressed after this. The wish to stand is still there, so the character rises by
    // itself once the space is free, and the host's copy is told.
    In(w.peer(1), [&] { w.peer(1).Destroy(ceiling); });
    w.StepFor(0.3f);
    EXPECT_FALSE(controller.isLocalPlayerCrouching);
    EXPECT_FALSE(hostCopy->controller->isPlayerCrouching.Value());
}

TEST(Movement, TakeOffAndLandingReachEveryCopy) {
    PlayerWorld w(1);
    w.Spawn(0, {-5, 0.1f, 0});
    PlayerManager* own = w.Spawn(1, {0, 0.1f, 0});
    w.Enable(1);
    // The spawn drop of 0.1 m is over before the listener is added, so its landing is not
    // recorded.
    w.StepFor(0.3f);
    PlayerManager* hostCopy = w.Character(0, 1);
    std::vector<std::pair<bool, bool>> seen;
    hostCopy->controller->onJump.Add(
        [&](bool isLanded, bool isFallDamage) { seen.emplace_back(isLanded, isFallDamage); });
    In(w.peer(1), [&] { own->controller->Jump(); });
    // A take-off at about 8.86 m/s is in the air for 2 x 8.86 / 9.81 = 1.8 s, so two seconds hold
    // the whole jump.
    w.StepFor(2.0f);
    // Comparing the whole list checks order and number at once: one take-off, then one landing
    // without fall damage.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}}));
    EXPECT_EQ(hostCopy->controller->dustParticle->playCount(), 1) << "dust at the take-off only";
    EXPECT_TRUE(hostCopy->myAnimator->GetBool("IsGrounded"));
}

TEST(Movement, JumpTakesOffAtTheJumpHeightsSpeedAndIsRefusedWhenItMayNot) {
    PlayerWorld w(0);
    PlayerManager* player = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    w.StepFor(0.3f);
    PlayerController& controller = *player->controller;
    int takeOffs = 0;
    controller.onJump.Add([&](bool isLanded, bool) { takeOffs += isLanded ? 0 : 1; });

    In(w.host(), [&] { controller.Jump(); });
    // The square root of 2 x gravity x height, with a jump height of 4 m.
    EXPECT_NEAR(controller.y_velocity, std::sqrt(4 * 2 * 9.81f), 1e-4);  // about 8.86 m/s
    EXPECT_EQ(takeOffs, 1);
    float peak = 0;
    // The height is read after each step and the largest kept. The jump call after it must change
    // nothing; an accepted one would raise both the peak and the take-off count.
    for (int i = 0; i < 40; ++i) {
        w.Step();
        peak = std::max(peak, player->transform().position().y);
        In(w.host(), [&] { controller.Jump(); });  // in the air, then within the grace: refused
    }
    EXPECT_NEAR(peak, 4, 0.3f);
    EXPECT_EQ(takeOffs, 1);

    w.StepFor(1.0f);  // landed, grace over
    // Without this the refusals below would prove nothing, because a character in the air is
    // refused anyway.
    ASSERT_TRUE(controller.isOnGround());
    struct Refusal {
        const char* name;
        // A pointer to a member, which lets one loop switch a different flag of the controller in
        // each round.
        bool PlayerController::*flag;
    };
    for (Refusal r : {Refusal{"dragged", &PlayerController::dragPlayer},
                      Refusal{"stopped", &PlayerController::stopActivity},
                      Refusal{"sliding", &PlayerController::sliding}}) {
        // The flag is on just for the call, with no step in between, so the controller's own
        // update cannot change it first. Clearing it afterwards keeps the next round down to a
        // single cause.
        controller.*r.flag = true;
        In(w.host(), [&] { controller.Jump(); });
        controller.*r.flag = false;
        EXPECT_EQ(takeOffs, 1) << r.name;
    }
    // The jump key works the same way.
    In(w.host(), [&] { w.host().input().SetKey(Utils::jumpKeyCode(), true); });
    // One frame with the key down is enough. This take-off also shows that the refusals came from
    // the flags, since the character has not moved in the meantime.
    w.Step();
    In(w.host(), [&] { w.host().input().SetKey(Utils::jumpKeyCode(), false); });
    EXPECT_EQ(takeOffs, 2);
}

TEST(Movement, LadderClimbsSlidesDownIdleAndHopsOffAtTheTop) {
    PlayerWorld w(0);
    // A wall with a ladder's trigger volume in front of it, 4 m high, reached walking along +z.
    w.Box(0, "Wall", {0, 2, 2.3f}, {2, 4, 0.4f});
    // The volume fills z 1.1 to 2.1 and ends at the wall's face, so a character walking along +z
    // enters it before the wall stops it.
    engine::GameObject& ladder = w.Box(0, "Ladder", {0, 2, 1.6f}, {1.5f, 4, 1.0f});
    ladder.SetTag(Utils::LADDER_TAG);
    In(w.host(), [&] { ladder.GetComponent<engine::BoxCollider>()->SetIsTrigger(true); });
    PlayerManager* player = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    engine::Joystick& stick = w.GiveStick(0);
    PlayerController& controller = *player->controller;

    PlayerWorld::Hold(stick, {0, 1});
    // Stops at the first climbing frame, so the height read next is the start of the climb.
    ASSERT_TRUE(w.StepUntil([&] { return controller.isClimbing; }, 100));
    const float start = player->transform().position().y;
    w.StepFor(0.2f);
    // Metres climbed divided by the time: 1 m in 0.2 s is the climbing speed of 5.
    EXPECT_NEAR((player->transform().position().y - start) / 0.2f, 5, 0.6f);

    // Idle halfway up with no floor below: down at climbing speed.
    w.StepFor(0.2f);
    // After about 0.4 s at 5 m/s the feet are near 2 m, well clear of the floor, so letting go
    // slides the character down instead of setting it on its feet.
    PlayerWorld::Release(stick);
    w.Step();
    EXPECT_TRUE(controller.onLadder);
    EXPECT_FLOAT_EQ(controller.y_velocity, -5);

    // Climb on past the volume's top: the character hops off.
    PlayerWorld::Hold(stick, {0, 1});
    bool hopped = false;
    for (int i = 0; i < 100 && !hopped; ++i) {
        w.Step();
        // Both must be false: the character has ended the climb and has also left the volume.
        hopped = !controller.onLadder && !controller.isTouchingLadder;
    }
    ASSERT_TRUE(hopped);
    // The hop starts at 2 m/s upwards; the tolerance leaves room for one frame of gravity.
    EXPECT_NEAR(controller.y_velocity, 2, 0.2f);
}

TEST(Movement, SteepSlopesSlideTheCharacterDownAndRimsPushItOff) {
    PlayerWorld w(0);
    // A 60-degree ramp (steeper than the capsule's 45) rising towards +z.
    w.Box(0, "Ramp", {0, 2, 6}, {4, 0.5f, 8}, engine::Quaternion::Euler(-60, 0, 0));
    PlayerManager* player = w.Spawn(0, {0, 5, 5.2f});
    w.Enable(0);
    PlayerController& controller = *player->controller;
    bool slid = false;
    // Taken before the fall. The ramp rises towards +z, so a smaller z later means downhill.
    const float startZ = player->transform().position().z;
    // Waits for the first sliding frame, as the character has to fall onto the ramp first.
    for (int i = 0; i < 100 && !slid; ++i) {
        w.Step();
        slid = controller.sliding;
    }
    ASSERT_TRUE(slid);
    // No stick is held, so the movement measured after this does not come from walking.
    w.StepFor(0.3f);
    EXPECT_LT(player->transform().position().z, startZ);  // down the ramp
}

TEST(Movement, ACharacterOnARimIsNudgedOffIt) {
    PlayerWorld w(0);
    // A platform whose top is 2 m up and whose edge runs along x = 0; the character stands with its
    // capsule's centre 0.4 m past the edge.
    w.Box(0, "Platform", {-3, 1, 0}, {6, 2, 6});
    PlayerManager* player = w.Spawn(0, {0.4f, 2.1f, 0});
    w.Enable(0);
    w.StepFor(2.0f);
    // The start was x 0.4 without any input, so the gain comes from the push. The height below 0.5
    // then rules out a character that moved but still hangs on the 2 m rim.
    EXPECT_GT(player->transform().position().x, 0.5f);  // pushed off, away from the platform
    EXPECT_LT(player->transform().position().y, 0.5f);  // and fallen to the ground
}

TEST(FallDamage, FormulaAndItsNumericEdges) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float yVelocity, threshold, nerf;
        int damage;
    };
    // The damage is the fall speed plus threshold / nerf, cut to a whole number: 20 + 3.33 gives
    // 23 and 12.5 gives 12. In the last row the division overflows to infinity and must end at the
    // cap. Converting a float outside int's range is undefined in C++, so the limit has to apply
    // before the cast, and NaN needs its own answer because it compares false with everything.
    const Case cases[] = {
        {-20, 10, 3, 23},                 // 20 + 10 / 3
        {-12.5f, 0, 3, 12},               // whole-number part
        {-20, 10, 0, 20},                 // a zero divisor drops the second term
        {-1e30f, 10, 3, kMaxFallDamage},  // an endless fall stays a number
        {-inf, 10, 3, kMaxFallDamage},    //
        {std::nanf(""), 10, 3, 0},        //
        {-20, std::numeric_limits<float>::max(), 1e-30f, kMaxFallDamage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FallDamage(c.yVelocity, c.threshold, c.nerf), c.damage) << c.yVelocity << " " << c.nerf;
}

TEST(FallDamage, LandingsHurtUnlessImmuneSwitchedOffOnTheStageOrOnASafeFloor) {
    enum class Setting { Normal, Immune, HealthOff, WinnerStage, SafeFloor };
    struct Case {
        const char* name;
        Setting setting;
        bool hurts;
    };
    const Case cases[] = {
        {"normal", Setting::Normal, true},
        {"immune", Setting::Immune, false},
        {"health switched off", Setting::HealthOff, false},
        {"winner stage", Setting::WinnerStage, false},
        {"non-fall-damage area", Setting::SafeFloor, false},
    };
    for (const Case& c : cases) {
        PlayerWorld w(0);
        // The floor's top is at 0.1 m, below the spawn height of 0.2, so the character starts
        // above it and not inside it.
        if (c.setting == Setting::SafeFloor)
            w.Box(0, "Safe Floor", {0, 0.05f, 0}, {6, 0.1f, 6}).SetTag(Utils::NON_FALL_DAMAGE_AREA_TAG);
        PlayerManager* player = w.Spawn(0, {0, 0.2f, 0});
        w.Enable(0);
        // Lets the short drop from the spawn finish before the listener below starts counting.
        w.StepFor(0.2f);
        PlayerController& controller = *player->controller;
        HealthManager& health = *player->healthManager;
        // Must match the threshold of 10 in the expected damage below.
        controller.fallThresholdVelocity = 10;
        if (c.setting == Setting::Immune) health.isImmune = true;
        if (c.setting == Setting::HealthOff) health.SetEnabled(false);
        if (c.setting == Setting::WinnerStage) player->setupForWin = true;
        int landings = 0;
        bool reportedDamage = false;
        float landingSpeed = 0;
        // Take-offs are skipped. The speed is read inside the event because y_velocity still holds
        // the impact speed there, and later frames replace it.
        controller.onJump.Add([&](bool isLanded, bool isFallDamage) {
            if (!isLanded) return;
            ++landings;
            reportedDamage = isFallDamage;
            landingSpeed = controller.y_velocity;
        });
        // A fall of 25 m takes about 2.3 s and ends near 22 m/s, so the three seconds that follow
        // include the landing.
        In(w.host(), [&] { player->transform().SetPosition({0, 25, 0}); });
        w.StepFor(3.0f);
        // With no landing the speed would still be 0, and a second landing would overwrite the
        // first, so the test stops unless there is exactly one.
        ASSERT_EQ(landings, 1) << c.name;
        EXPECT_EQ(reportedDamage, c.hurts) << c.name;
        // Worked out from the measured speed, so it does not depend on the frame in which the
        // ground is met. At -22 the damage is 22 + 3.33, cut to 25, which leaves 75.
        const int expected = c.hurts ? 100 - FallDamage(landingSpeed, 10, 3) : 100;
        EXPECT_EQ(health.currentHealth, expected) << c.name;
        if (c.hurts) {
            // Makes sure the drop was a hard one, so the damage compared above comes from a real
            // fall and not from a small bump.
            EXPECT_LT(landingSpeed, -20) << c.name;
        }
    }
}

}  // namespace
