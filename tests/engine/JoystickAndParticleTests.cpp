/*
 * Drives an on-screen stick and a particle system through an App whose frames advance only by
 * Step. The stick tests lay out a canvas, an area and a handle, call the pointer handlers
 * directly, and read the resulting axes and handle position. The particle test adds up short steps
 * and watches when playing ends. Objects are created while an App::Scope is open.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Member order matters: dir must exist before app uses its path, and scope refers to app.
// Destruction runs in reverse, so the scope closes before the app goes, and the directory outlives
// both.
struct JoystickTest : ::testing::Test {
    testsupport::TempDir dir;
    App app{AppOptions{.name = "stick", .dataDir = dir.path()}};
    App::Scope scope{app};
    Joystick* stick = nullptr;
    RectTransform* knob = nullptr;

    // A 200 x 200 stick area whose centre is at screen pixel (200, 200).
    JoystickTest() {
        app.screen().width = 800;
        app.screen().height = 600;
        auto& canvas = app.CreateGameObject("Canvas").AddComponent<RectTransform>();
        GameObject& area = app.CreateGameObject("Stick", &canvas.transform());
        auto& rect = area.AddComponent<RectTransform>();
        // With both anchors on the same corner, the size delta is the actual size and the anchored
        // position counts from that corner, whatever the size of the canvas.
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetSizeDelta({200, 200});
        rect.SetAnchoredPosition({200, 200});
        knob = &app.CreateGameObject("Handle", &area.transform()).AddComponent<RectTransform>();
        stick = &area.AddComponent<Joystick>();
        // AddComponent has already run Awake and OnEnable by now, so the handle is set only in
        // time for Start, in the Step below.
        stick->handle = Ref<RectTransform>(*knob);
        app.Step(0.02f);
    }
    void Press(Vector2 at, int id = 0) {
        PointerEventData e{id, at, {}, at};
        stick->OnPointerDown(e);
    }
    void Drag(Vector2 at, int id = 0) {
        PointerEventData e{id, at, {}, at};
        stick->OnDrag(e);
    }
    void Lift(int id = 0) {
        PointerEventData e{id, {}, {}, {}};
        stick->OnPointerUp(e);
    }
};

TEST_F(JoystickTest, ValuesStayInsideTheUnitCircleAndReleaseToZero) {
    Press({250, 200});
    // The offset from the centre is divided by half the area's size: (250 - 200) / 100 = 0.5.
    EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
    EXPECT_NEAR(stick->Vertical(), 0, 1e-4f);
    Drag({600, 600});  // far outside the area, diagonally
    // The offset (400, 400) is about 565.7 long and is scaled down to length 1, giving 0.70711 per
    // axis; the handle sits at that value times 100.
    EXPECT_NEAR(stick->Horizontal(), 0.70711f, 1e-4f);
    EXPECT_NEAR(stick->Vertical(), 0.70711f, 1e-4f);
    EXPECT_NEAR(knob->anchoredPosition().x, 70.711f, 1e-2f);

    Press({100, 200}, 1);  // a second finger does not take over
    Drag({100, 200}, 1);
    Lift(1);
    EXPECT_NEAR(stick->Horizontal(), 0.70711f, 1e-4f);

    Lift();
    EXPECT_EQ(stick->Direction(), Vector2(0, 0));
    EXPECT_EQ(knob->anchoredPosition(), Vector2(0, 0));
    Press({200, 150});
    stick->SetEnabled(false);  // switched off while held: released
    EXPECT_EQ(stick->stickValue(), Vector2(0, 0));
}

// The keyboard stands in axis by axis, only where the stick reads exactly 0.
TEST_F(JoystickTest, ArrowKeyOptionFillsOnlyTheAxesThatReadZero) {
    app.input().SetKey(KeyCode::RightArrow, true);
    app.input().SetKey(KeyCode::UpArrow, true);
    for (int i = 0; i < 30; ++i) app.Step(0.05f);  // the smoothed keyboard axes reach 1
    EXPECT_EQ(stick->Horizontal(), 0);             // option off
    stick->useArrowKeys = true;
    EXPECT_EQ(stick->Horizontal(), 1);
    EXPECT_EQ(stick->Vertical(), 1);
    Press({250, 200});  // x 0.5, y exactly 0
    EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
    EXPECT_EQ(stick->Vertical(), 1);
}

TEST(ParticleSystemTest, OneShotStopsAfterItsDurationALoopGoesOnUntilStopped) {
    testsupport::TempDir dir;
    App app{AppOptions{.name = "fx", .dataDir = dir.path()}};
    App::Scope scope{app};
    auto& once = app.CreateGameObject("dust").AddComponent<ParticleSystem>();
    auto& loop = app.CreateGameObject("confetti").AddComponent<ParticleSystem>();
    once.main.duration = 0.5f;
    loop.main.duration = 0.5f;
    loop.main.loop = true;
    once.Play();
    loop.Play();
    for (int i = 0; i < 4; ++i) app.Step(0.1f);
    // About 0.4 s have passed here; the fifth step reaches 0.5 s and ends the one-shot.
    EXPECT_TRUE(once.isPlaying());
    app.Step(0.1f);
    EXPECT_FALSE(once.isPlaying());
    for (int i = 0; i < 10; ++i) app.Step(0.1f);
    EXPECT_TRUE(loop.isPlaying());
    // The loop has run for about 1.5 s in total, so its time must have wrapped to stay below the
    // duration.
    EXPECT_LT(loop.time(), 0.5f);
    once.Play();
    once.Play();  // playing again restarts the cycle
    // playCount also rises when Play is called while already playing: one earlier call plus two
    // here.
    EXPECT_EQ(once.playCount(), 3);
    EXPECT_EQ(once.time(), 0);
    loop.Stop();
    EXPECT_FALSE(loop.isPlaying());
}

}  // namespace
