/*
 * Checks the easing curves as plain functions, then runs tweens inside an App by stepping frames
 * of chosen length and reading the target after each one. Completion callbacks append to one
 * shared journal, which shows which of them ran, how often and in what order. Tests that compare
 * values partway use linear easing, so the expected value is simply start plus distance times the
 * share of the duration that has passed. Kills, delays, destroyed targets and the time scale are
 * checked the same way, with extra frames afterwards to show that nothing resumes or completes
 * twice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

struct TweenWorld : enginetest::AppTest<> {
    std::vector<std::string>& calls = witness;  // completion journal

    // A cap below the step length would cut the time the tweens receive, and the expected
    // positions, worked out from full steps of up to 1 s, would no longer hold.
    TweenWorld() { app.time().maximumDeltaTime = 10; }  // tests take long frames on purpose

    Transform& Object(const std::string& name) { return app.CreateGameObject(name).transform(); }
    // The text is captured by value because the callback runs long after this call has returned;
    // the fixture is captured by pointer and must outlive the tween.
    std::function<void()> Note(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

// Kept by hand: a curve added to Ease is not covered by the test below until it is listed here.
constexpr Ease kAllEases[] = {Ease::Linear,    Ease::InSine,     Ease::OutSine,   Ease::InOutSine,
                              Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad, Ease::InCubic,
                              Ease::OutCubic,  Ease::InOutCubic, Ease::InQuart,   Ease::OutQuart,
                              Ease::InBack,    Ease::OutBack,    Ease::InOutBack, Ease::InBounce,
                              Ease::OutBounce, Ease::InElastic,  Ease::OutElastic};

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneAndClampsProgress) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(int(e));
        // Compared exactly, not within a tolerance, since a tween has to land on its end value
        // without a rounding error.
        EXPECT_EQ(EvaluateEase(e, 0), 0.0f);
        EXPECT_EQ(EvaluateEase(e, 1), 1.0f);
        EXPECT_EQ(EvaluateEase(e, -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(e, 2), 1.0f);
        // Close to the ends the curves approach their end values continuously.
        EXPECT_NEAR(EvaluateEase(e, 1e-4f), 0.0f, 0.01f);
        EXPECT_NEAR(EvaluateEase(e, 1 - 1e-4f), 1.0f, 0.01f);
    }
}

// Sample points worked out from the formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, and
// InSine at 0.5 is 1 - cos(45 degrees) = 0.29289. Out curves mirror In curves: OutQuad at 0.5 is 1
// - 0.25 = 0.75, and InBounce at 0.5 is 1 - 0.765625 = 0.234375.
TEST(Ease, ShapesOfTheCurves) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},         {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InCubic, 0.5f, 0.125f},     {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InSine, 0.5f, 0.29289f},     {Ease::InOutSine, 0.5f, 0.5f},     {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f},
    };
    for (const Case& c : cases) EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 1e-4f) << int(c.ease);
    // Back curves overshoot: below 0 early for In, above 1 late for Out.
    EXPECT_LT(EvaluateEase(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.8f), 1.0f);
    EXPECT_GT(EvaluateEase(Ease::OutElastic, 0.2f), 1.0f);
}

TEST_F(TweenWorld, LinearScaleReachesItsEndExactlyAndCompletesOnce) {
    Transform& t = Object("panel");
    // Starting from zero makes each scale component equal to the progress: 0.25 after a quarter of
    // the second.
    t.SetLocalScale(Vector3::zero());
    TweenHandle h = Tween::Scale(t, Vector3::one(), 1.0f).SetEase(Ease::Linear).OnComplete(Note("done"));
    app.Step(0.25f);
    EXPECT_NEAR(t.localScale().x, 0.25f, 1e-5f);
    EXPECT_TRUE(h.IsActive());
    app.Step(0.25f);
    app.Step(0.25f);
    EXPECT_NEAR(t.localScale().y, 0.75f, 1e-5f);
    EXPECT_TRUE(calls.empty());
    app.Step(0.3f);  // overshooting the end lands exactly on it
    EXPECT_EQ(t.localScale(), Vector3::one());
    EXPECT_FALSE(h.IsActive());
    // One more frame after the end: a finished tween that stayed in the system would be counted
    // below or write "done" again.
    app.Step(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"done"}));
    EXPECT_EQ(TweenSystem::Of(app).ActiveCount(), 0u);
}

TEST_F(TweenWorld, DelayWaitsAndTheStartValueIsReadWhenTheDelayEnds) {
    Transform& t = Object("coin");
    Tween::LocalMove(t, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    app.Step(0.25f);
    EXPECT_EQ(t.localPosition(), Vector3::zero());
    t.SetLocalPosition({4, 0, 0});  // moved during the delay: the tween starts from here
    app.Step(0.5f);                 // 0.25 s past the delay count toward the tween
    // The tween runs from 4 to 10, so a quarter of the way is 5.5. Had the start been read at
    // creation, it would be 2.5.
    EXPECT_NEAR(t.localPosition().x, 4 + 6 * 0.25f, 1e-4f);
    app.Step(0.75f);
    EXPECT_EQ(t.localPosition(), Vector3(10, 0, 0));
}

TEST_F(TweenWorld, UnscaledTweensIgnoreTheTimeScale) {
    Transform& scaled = Object("scaled");
    Transform& unscaled = Object("unscaled");
    Tween::LocalMove(scaled, {1, 0, 0}, 0.5f).SetEase(Ease::Linear);
    Tween::LocalMove(unscaled, {1, 0, 0}, 0.5f)
        .SetEase(Ease::Linear)
        .SetUnscaled()
        .OnComplete(Note("unscaled"));
    // Step still receives 0.25 s, but scaled time stands still. The unscaled tween gets its full
    // 0.5 s over the two frames and completes.
    app.time().timeScale = 0;
    app.Step(0.25f);
    app.Step(0.25f);
    EXPECT_EQ(scaled.localPosition(), Vector3::zero());
    EXPECT_EQ(unscaled.localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"unscaled"}));
    app.time().timeScale = 2;
    app.Step(0.125f);
    // 0.125 s at double speed is 0.25 s, half of the duration. The paused tween goes on from its
    // start and does not catch up on the frames it missed.
    EXPECT_NEAR(scaled.localPosition().x, 0.5f, 1e-5f);
}

TEST_F(TweenWorld, SameFrameCompletionsRunInCreationOrderAndMayKillOrStartTweens) {
    Transform& a = Object("a");
    Transform& b = Object("b");
    Transform& c = Object("c");
    Transform& d = Object("d");
    Transform& e = Object("e");
    // All four reach their end in one frame; creation order, not duration, orders the callbacks.
    Tween::Scale(a, Vector3::zero(), 1.0f).OnComplete([&] {
        calls.push_back("a");
        Tween::Kill(c);  // c ends in this frame too, but is killed before its turn
        // Adds a tween while the finished ones are still being worked through, so the system must
        // cope with its collection growing during the update.
        Tween::LocalMove(d, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).OnComplete(Note("d"));
    });
    Tween::Scale(b, Vector3::zero(), 0.5f).OnComplete(Note("b"));
    Tween::Scale(c, Vector3::zero(), 0.8f).OnComplete(Note("c"));
    Tween::Scale(e, Vector3::zero(), 0.7f).OnComplete(Note("e"));
    app.Step(1.0f);
    // b has half the duration of a but was created later, so it comes second. That e still runs
    // shows that killing c does not make the update skip the tween after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "e"}));
    // This also means that end values are not all written before the first callback runs: c had
    // not yet been set to zero when a's callback killed it.
    EXPECT_NE(c.localScale(), Vector3::zero());  // killed where it was
    // d was started from a callback: it first moves in the next frame.
    EXPECT_EQ(d.localPosition(), Vector3::zero());
    app.Step(0.25f);
    EXPECT_NEAR(d.localPosition().x, 0.5f, 1e-5f);
}

TEST_F(TweenWorld, KillStopsInPlaceOrCompletesToTheEnd) {
    Transform& t = Object("t");
    Tween::LocalMove(t, {8, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete(Note("move"));
    Tween::Scale(t, {2, 2, 2}, 1.0f).SetEase(Ease::Linear).OnComplete(Note("scale"));
    app.Step(0.5f);
    // Kill returns how many tweens it stopped, here the move and the scale. Without the second
    // argument their callbacks do not run.
    EXPECT_EQ(Tween::Kill(t), 2);
    EXPECT_NEAR(t.localPosition().x, 4, 1e-4f);  // left where it was
    EXPECT_TRUE(calls.empty());
    app.Step(1);
    EXPECT_NEAR(t.localPosition().x, 4, 1e-4f);

    TweenHandle move = Tween::LocalMove(t, {0, 0, 0}, 1.0f).OnComplete(Note("move2"));
    TweenHandle waiting = Tween::Scale(t, {3, 3, 3}, 1.0f).SetDelay(5).OnComplete(Note("scale2"));
    app.Step(0.1f);
    // Killing by GameObject reaches tweens that were created on its Transform. With true, end
    // values and callbacks are applied inside the call: no frame is stepped before the checks
    // below.
    EXPECT_EQ(Tween::Kill(t.gameObject(), true), 2);
    EXPECT_EQ(t.localPosition(), Vector3::zero());
    EXPECT_EQ(t.localScale(), Vector3(3, 3, 3));  // still in its delay, yet jumped to the end
    EXPECT_EQ(calls, (std::vector<std::string>{"move2", "scale2"}));
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(waiting.IsActive());
    move.Kill(true);  // a finished tween: nothing happens
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TweenWorld, KillingAnElementStopsItsTransformTweensButNotItsFade) {
    GameObject& canvas = app.CreateGameObject("Canvas");
    canvas.AddComponent<RectTransform>();
    GameObject& panel = app.CreateGameObject("panel", &canvas.transform());
    auto& rect = panel.AddComponent<RectTransform>();
    auto& group = panel.AddComponent<CanvasGroup>();
    Tween::AnchorPos(rect, {100, 0}, 1.0f).SetEase(Ease::Linear);
    Tween::Scale(panel.transform(), Vector3::zero(), 1.0f);
    group.alpha = 0;
    Tween::Fade(group, 1, 1.0f).SetEase(Ease::Linear);
    app.Step(0.5f);
    EXPECT_NEAR(rect.anchoredPosition().x, 50, 1e-3f);
    // The count of 2 shows that a tween made on the RectTransform and one made on the plain
    // Transform of the same object share a target. The fade belongs to the CanvasGroup and keeps
    // running, reaching 0.75 after 0.75 s.
    EXPECT_EQ(Tween::Kill(rect), 2);
    app.Step(0.25f);
    EXPECT_NEAR(rect.anchoredPosition().x, 50, 1e-3f);
    EXPECT_NEAR(group.alpha, 0.75f, 1e-5f);
    EXPECT_EQ(Tween::Kill(group, true), 1);
    EXPECT_EQ(group.alpha, 1.0f);
}

TEST_F(TweenWorld, DestroyedTargetsEndSilently) {
    Transform& t = Object("doomed");
    GameObject& owner = app.CreateGameObject("owner");
    TweenHandle h = Tween::Scale(t, Vector3::zero(), 1.0f).OnComplete(Note("scale"));
    std::vector<float> values;
    // A value tween only has a callback, so SetTarget is what ties its life to an object.
    TweenHandle v = Tween::Value(0, 1, 1.0f, [&](float x) { values.push_back(x); }).SetTarget(owner);
    app.Step(0.25f);
    app.Destroy(t.gameObject());
    app.Destroy(owner);
    app.Step(0.25f);  // the destroys happen at the end of this frame
    // Counted after the frame that carries out the destroys, because the tween may still report a
    // value during it. From here on t and owner refer to destroyed objects; only the handles may
    // be used.
    const size_t seen = values.size();
    // Long enough to pass the end of both tweens, so a survivor would report a value or complete
    // here.
    app.Step(1);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(v.IsActive());
    EXPECT_EQ(values.size(), seen);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TweenWorld, RotateTakesTheShortWayAndValueEndsOnItsTarget) {
    Transform& t = Object("watcher");
    // From 350 to 10 the short way is 20 degrees forward, so halfway is 360, which reads as 0.
    t.SetEulerAngles({0, 350, 0});
    Tween::Rotate(t, {0, 10, 0}, 1.0f).SetEase(Ease::Linear);
    app.Step(0.5f);
    EXPECT_NEAR(t.eulerAngles().y, 0, 1e-3f);  // through 0, not back through 180
    app.Step(0.5f);
    EXPECT_NEAR(t.eulerAngles().y, 10, 1e-3f);

    std::vector<float> values;
    Tween::Value(2, 4, 0.5f, [&](float x) { values.push_back(x); }).SetEase(Ease::Linear);
    app.Step(0.25f);
    app.Step(0.5f);
    // Exactly one value per frame and none at creation: 0.25 of 0.5 s gives 3, and the
    // overshooting second frame gives 4, not 5.
    EXPECT_EQ(values, (std::vector<float>{3, 4}));
}

}  // namespace
