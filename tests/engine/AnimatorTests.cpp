#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// A character controller shaped like the player's: locomotion on layer 0 and a swing on layer 2.
std::shared_ptr<AnimatorController> CharacterController() {
    auto c = std::make_shared<AnimatorController>();
    c->animationClips = {
        {"Idle", 2.0f, true, {}},
        {"Walk", 1.0f, true, {{0.25f, "OnFootStep"}, {0.75f, "OnFootStep"}}},
        {"Attack", 0.6f, false, {{0.3f, "OnAttack"}, {0.6f, "OnAttackEnd"}}},
        {"Attack", 9.0f, false, {}},  // a second clip of that name: lookups take the first
    };
    AnimatorControllerLayer base{"Base", "Idle", {}, {}};
    base.states = {
        {"Idle", "Idle", 1, {{"Walk", {{AnimatorConditionMode::Greater, "Speed", 0.1f}}}}},
        {"Walk", "Walk", 1, {{"Idle", {{AnimatorConditionMode::Less, "Speed", 0.1f}}}}},
    };
    AnimatorControllerLayer upper{"Upper", "", {{"Empty", "", 1, {}}}, {}};
    AnimatorControllerLayer arms{"Arms", "Empty", {}, {}};
    arms.states = {
        {"Empty", "", 1, {}},
        {"Attack", "Attack", 1, {{"Empty", {}, true, 1.0f}}},
    };
    arms.anyStateTransitions = {{"Attack", {{AnimatorConditionMode::If, "Attack", 0}}}};
    c->layers = {base, upper, arms};
    return c;
}

struct AnimatorTest : ::testing::Test {
    testsupport::TempDir dir;
    App app{AppOptions{.name = "anim", .dataDir = dir.path()}};
    App::Scope scope{app};
    GameObject& body = app.CreateGameObject("Body");
    Animator& animator = body.AddComponent<Animator>();
    std::vector<std::string> events;

    AnimatorTest() {
        animator.SetController(CharacterController());
        animator.clipEvent.Add([this](const std::string& name) { events.push_back(name); });
    }
};

TEST_F(AnimatorTest, SwingRunsOnItsLayerAndReturnsAfterTheClip) {
    EXPECT_EQ(animator.GetLayerState(0), "Idle");
    EXPECT_EQ(animator.GetLayerState(2), "Empty");
    ASSERT_NE(animator.runtimeAnimatorController()->FindClip("Attack"), nullptr);
    EXPECT_FLOAT_EQ(animator.runtimeAnimatorController()->FindClip("Attack")->length, 0.6f);

    animator.ResetTrigger("Attack");
    animator.SetTrigger("Attack");
    app.Step(0.1f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(2).IsName("Attack"));
    EXPECT_FALSE(animator.IsTriggerSet("Attack"));  // consumed by the transition
    EXPECT_EQ(animator.GetLayerState(0), "Idle");   // other layers go on as they were

    for (int i = 0; i < 5; ++i) app.Step(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"OnAttack", "OnAttackEnd"}));
    app.Step(0.1f);  // the exit-time transition is taken the frame after the clip ends
    EXPECT_EQ(animator.GetLayerState(2), "Empty");
    app.Step(0.1f);
    EXPECT_EQ(animator.GetLayerState(2), "Empty");
}

TEST_F(AnimatorTest, ParametersDriveLocomotionBothWays) {
    animator.SetFloat("Speed", 1);
    app.Step(0.1f);
    EXPECT_EQ(animator.GetLayerState(0), "Walk");
    animator.SetFloat("Speed", 0);
    app.Step(0.1f);
    EXPECT_EQ(animator.GetLayerState(0), "Idle");
}

// Footsteps must come out the same however the frames slice the time: each pass of a looping clip
// fires each event once, and one long frame fires every event it covers. A frame may end exactly on an
// event time (steps of 0.25).
TEST_F(AnimatorTest, LoopingClipFiresEachEventOncePerPassWhateverTheFrameSize) {
    animator.SetFloat("Speed", 1);
    for (float step : {0.05f, 0.25f, 0.5f, 2.5f}) {
        SCOPED_TRACE(step);
        animator.Play("Walk");
        events.clear();
        for (float t = 0; t < 2.5f - 1e-4f; t += step) animator.Advance(step);
        EXPECT_EQ(events.size(), 5u);  // 0.25, 0.75, 1.25, 1.75, 2.25
        EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 2.5f, 1e-3f);
        animator.Play("Idle");
    }
}

// The network sync sends a layer state and the trigger that caused it together. A trigger that only
// restates the current state must be spent, or it would start the swing again once the layer left it.
TEST_F(AnimatorTest, TriggerForTheStateAlreadyPlayingIsSpentNotReplayed) {
    animator.SetTrigger("Attack");
    animator.SetLayerState(2, "Attack");
    app.Step(0.1f);
    EXPECT_FALSE(animator.IsTriggerSet("Attack"));
    for (int i = 0; i < 8; ++i) app.Step(0.1f);
    EXPECT_EQ(animator.GetLayerState(2), "Empty");
    EXPECT_EQ(std::count(events.begin(), events.end(), "OnAttack"), 1);
}

TEST_F(AnimatorTest, DampedFloatApproachesWithoutOvershootAndZeroDampSetsAtOnce) {
    float previous = 0;
    for (int frame = 0; frame < 30; ++frame) {
        animator.SetFloat("Speed", 1, 0.05f, 1.0f / 60);
        const float now = animator.GetFloat("Speed");
        EXPECT_GE(now, previous);
        EXPECT_LE(now, 1.0f);
        previous = now;
    }
    EXPECT_NEAR(previous, 1.0f, 0.01f);
    animator.SetFloat("Speed", 0.5f, 0, 1.0f / 60);
    EXPECT_EQ(animator.GetFloat("Speed"), 0.5f);
}

TEST_F(AnimatorTest, OnlyAnAnimatorThatMayAnimateAdvances) {
    MeshRenderer& mesh = app.CreateGameObject("Mesh", &body.transform()).AddComponent<MeshRenderer>();
    struct Case {
        AnimatorCullingMode mode;
        bool rendererShown;
        bool animatorEnabled;
        bool advances;
    } cases[] = {
        {AnimatorCullingMode::CullCompletely, true, true, true},
        {AnimatorCullingMode::CullCompletely, false, true, false},
        {AnimatorCullingMode::AlwaysAnimate, false, true, true},
        {AnimatorCullingMode::AlwaysAnimate, true, false, false},
    };
    for (const Case& c : cases) {
        animator.cullingMode = c.mode;
        mesh.SetEnabled(c.rendererShown);
        animator.SetEnabled(c.animatorEnabled);
        animator.Play("Walk");
        app.Step(0.1f);
        EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).normalizedTime > 0, c.advances)
            << int(c.mode) << c.rendererShown << c.animatorEnabled;
        animator.Play("Idle");
    }
}

TEST(AnimatorWithoutController, LayerStatesAreNamesOnly) {
    testsupport::TempDir dir;
    App app{AppOptions{.name = "anim", .dataDir = dir.path()}};
    App::Scope scope{app};
    Animator& animator = app.CreateGameObject("Body").AddComponent<Animator>();
    const uint64_t before = animator.version();
    animator.SetLayerState(2, "Attack");
    EXPECT_EQ(animator.layerCount(), 3);
    EXPECT_EQ(animator.GetLayerState(1), "");
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(2).IsName("Attack"));
    EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(2).length, 0);
    EXPECT_NE(animator.version(), before);
    EXPECT_EQ(animator.GetLayerState(-1), "");
}

}  // namespace
