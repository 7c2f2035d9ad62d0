/*
 * Checks how the touch controls are placed, dragged, mirrored, stored and restored, and how they
 * are coloured and switched on and off. Each test builds a PhoneRun over the fixture's temporary
 * directory and steps it once so that the layout is applied. It then drives the editor or the
 * controls and compares the editor's copies, the in-match controls and the stored preferences.
 * Those three share one index order: stick, sprint, jump, crouch. Two runs in one test share the
 * directory, which is how a restart of the game is played through.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/settings/SettingsContent.h"
#include "engine/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/EventSystem.h"
#include "game/player/TouchField.h"
#include "game/settings/DraggableUI.h"
#include "game/settings/MobileControlsHandler.h"
#include "game/settings/TouchControls.h"
#include "tests/support/TempDir.h"

using engine::RectTransform;
using engine::Vector2;

namespace {

// One run of the game on a phone-sized screen: a match canvas with the touch controls and, unless
// left out, the settings screen's layout editor.
struct PhoneRun {
    // Must stay declared before `scope`, which refers to it. Members are built in this order and
    // destroyed in reverse, so the scope ends while the app still exists.
    engine::App app;
    engine::App::Scope scope{app};
    TouchControls* touch = nullptr;
    // Stays null when the run is built without the editor; demos() must not be called then, as it
    // reads through this pointer.
    MobileControlsHandler* editor = nullptr;

    explicit PhoneRun(const std::string& dataDir, bool withEditor = true)
        : app(engine::AppOptions{.name = "phone", .dataDir = dataDir}) {
        app.screen().width = 1600;
        app.screen().height = 900;
        engine::GameObject& canvas = app.CreateGameObject("Canvas");
        canvas.AddComponent<RectTransform>();
        touch = &content::BuildTouchControls(app.CreateGameObject("Touch Controls", &canvas.transform()));
        if (withEditor)
            editor = &content::BuildTouchLayoutEditor(
                app.CreateGameObject("Touch Layout Editor", &canvas.transform()));
    }

    // The four controls in order stick, sprint, jump, crouch: editor copy and in-match control.
    std::vector<RectTransform*> demos() const {
        return {editor->demoJoystickUI.Get(), editor->demoSprintUI.Get(), editor->demoJumpUI.Get(),
                editor->demoCrouchUI.Get()};
    }
    // Same order as demos(), so one index names the same control in both lists and in kKeys.
    std::vector<RectTransform*> mains() const {
        return {Rect(touch->joystick.Get()), Rect(touch->sprintButton.Get()), Rect(touch->jumpButton.Get()),
                Rect(touch->crouchButton.Get())};
    }
    static RectTransform* Rect(engine::Component* c) { return c->gameObject().GetComponent<RectTransform>(); }

    // Presses the control, drags the finger to `screenPoint`, lets it glide there and lifts the finger,
    // through the App's pointer dispatch.
    void Drag(RectTransform& control, Vector2 screenPoint, int frames = 10) {
        // With the default 10 frames of 0.05 s the finger rests for half a second. At the glide
        // rate of 20 per second one such frame already covers 20 x 0.05 = 100% of the way, so the
        // control has arrived before the finger lifts.
        engine::EventSystem& events = engine::EventSystem::Of(app);
        events.PointerDown(0, control.GetWorldRect().center());
        events.PointerDrag(0, screenPoint);
        for (int i = 0; i < frames; ++i) app.Step(0.05f);
        events.PointerUp(0, screenPoint);
    }
};

// Base names only: each position is stored as two floats, under the name with "_x" and with "_y"
// added. The order matches demos() and mains().
const char* const kKeys[] = {"joystick_pos", "sprint_button_pos", "jump_button_pos", "crouch_button_pos"};

// Anchored positions live in the transform, so re-anchoring may round them by a float step.
struct Snapshot {
    Vector2 position, anchorMin, anchorMax;
    bool operator==(const Snapshot& o) const {
        // Only the position has a tolerance; the anchors must match exactly.
        return (position - o.position).magnitude() < 1e-3f && anchorMin == o.anchorMin &&
               anchorMax == o.anchorMax;
    }
};
// Copies the values, so a snapshot taken before a flip is not changed by the flip.
std::vector<Snapshot> SnapshotOf(const std::vector<RectTransform*>& rects) {
    std::vector<Snapshot> out;
    for (RectTransform* r : rects) out.push_back({r->anchoredPosition(), r->anchorMin(), r->anchorMax()});
    return out;
}

// A new fixture, and with it a new directory, is made for each test. No stored layout passes from
// one test to another, only between runs within a test.
struct TouchLayout : ::testing::Test {
    testsupport::TempDir dir;
};

TEST_F(TouchLayout, FirstStartShowsDesignPositionsAndStoresNothing) {
    PhoneRun run(dir.path());
    // Read before the first frame, so these are the positions as built, before a stored layout
    // could be applied.
    std::vector<Vector2> design;
    for (RectTransform* demo : run.demos()) design.push_back(demo->anchoredPosition());
    run.app.Step(0.05f);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kKeys[i]);
        EXPECT_EQ(run.demos()[i]->anchoredPosition(), design[i]);
        EXPECT_EQ(run.mains()[i]->anchoredPosition(), design[i]);
        // Showing the design layout must not write it. A missing key is what tells a control
        // nobody has moved from one that was placed.
        EXPECT_FALSE(run.app.prefs().HasKey(std::string(kKeys[i]) + "_x"));
    }
    EXPECT_EQ(MobileControlsHandler::sprintButtonLoadedPos(), design[1]);
    EXPECT_FALSE(run.app.prefs().HasKey("flipped_controls_value"));
    EXPECT_FALSE(run.editor->isFlipped);
}

TEST_F(TouchLayout, DragStaysInsideItsBoundsAndReleaseStoresAtOnce) {
    PhoneRun run(dir.path());
    run.app.Step(0.05f);
    RectTransform& stick = *run.editor->demoJoystickUI;
    run.Drag(stick, {-5000, 5000});  // far to the upper left, off the screen
    const engine::Rect bounds = run.editor->leftBounds->GetWorldRect();
    const engine::Rect own = stick.GetWorldRect();
    // The finger is far beyond the upper left, so the control's left and top edges must lie on
    // those of the bounds. The whole control stays inside, not just its centre.
    EXPECT_NEAR(own.xMin(), bounds.xMin(), 0.01f);
    EXPECT_NEAR(own.yMax(), bounds.yMax(), 0.01f);
    EXPECT_LE(own.xMax(), bounds.xMax());
    EXPECT_GE(own.yMin(), bounds.yMin());

    // Read after the finger was lifted. The preferences, the in-match stick and the loaded
    // position must all hold this value with no further frame.
    const Vector2 released = stick.anchoredPosition();
    EXPECT_FLOAT_EQ(run.app.prefs().GetFloat("joystick_pos_x"), released.x);
    EXPECT_FLOAT_EQ(run.app.prefs().GetFloat("joystick_pos_y"), released.y);
    EXPECT_EQ(run.mains()[0]->anchoredPosition(), released);  // the in-match stick moved with it
    EXPECT_EQ(MobileControlsHandler::joystickLoadedPos(), released);

    // Within the bounds the control glides after the finger: 20 x 0.02 s = 40% of the way in a frame.
    RectTransform& sprint = *run.editor->demoSprintUI;
    const Vector2 start = sprint.anchoredPosition();
    engine::EventSystem& events = engine::EventSystem::Of(run.app);
    events.PointerDown(1, sprint.GetWorldRect().center());
    // The finger goes 100 to the left in one jump, so the first frame of 0.02 s must move the
    // control by 40.
    events.PointerDrag(1, sprint.GetWorldRect().center() + Vector2(-100, 0));
    run.app.Step(0.02f);
    EXPECT_NEAR(sprint.anchoredPosition().x, start.x - 40, 1e-3f);
    EXPECT_FALSE(run.app.prefs().HasKey("sprint_button_pos_x"));  // nothing stored before the release
    // Each frame leaves 60% of the remaining way. After 21 frames in all that is 100 x 0.6^21,
    // about 0.002, which is within the tolerance of 0.01 below.
    for (int i = 0; i < 20; ++i) run.app.Step(0.02f);
    // The finger is lifted at (0, 0), far from the control, yet the stored x must be where the
    // control had glided to. The release point itself does not move it.
    events.PointerUp(1, {});
    EXPECT_NEAR(run.app.prefs().GetFloat("sprint_button_pos_x"), start.x - 100, 1e-2f);
}

TEST_F(TouchLayout, OneFlipMirrorsTheSidesAndASecondRestoresThem) {
    PhoneRun run(dir.path());
    run.app.Step(0.05f);
    // Gathers twelve rectangles: four editor copies, four in-match controls, the editor's two
    // bounds and the two in-match groups. The second flip must bring back every one of them.
    auto everything = [&] {
        std::vector<RectTransform*> all = run.demos();
        for (RectTransform* r : run.mains()) all.push_back(r);
        for (auto* r : {run.editor->leftBounds.Get(), run.editor->rightBounds.Get(),
                        run.touch->leftControlsRect.Get(), run.touch->rightControlsRect.Get()})
            all.push_back(r);
        return all;
    };
    const std::vector<Snapshot> before = SnapshotOf(everything());
    const Vector2 leftAnchorMin = run.editor->leftBounds->anchorMin();
    const Vector2 rightAnchorMin = run.editor->rightBounds->anchorMin();

    run.editor->FlipControls();
    EXPECT_TRUE(run.editor->isFlipped);
    EXPECT_EQ(run.app.prefs().GetInt("flipped_controls_value"), 1);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kKeys[i]);
        // The sign of x follows the corner a control hangs from: negative from the right edge,
        // positive from the left. A button at x = -500 on the right therefore goes to +500 on the
        // left, and the stick goes the other way. Heights stay as they were.
        const bool stick = i == 0;  // the stick's group moves to the right-hand corner
        for (RectTransform* r : {run.demos()[i], run.mains()[i]}) {
            EXPECT_EQ(r->anchorMin(), Vector2(stick ? 1.0f : 0.0f, 0));
            EXPECT_EQ(r->anchorMax(), r->anchorMin());
            const float x = std::abs(before[i].position.x);
            EXPECT_NEAR(r->anchoredPosition().x, stick ? -x : x, 1e-3f);
            EXPECT_NEAR(r->anchoredPosition().y, before[i].position.y, 1e-3f);
        }
    }
    EXPECT_EQ(run.editor->leftBounds->anchorMin(), rightAnchorMin);
    EXPECT_EQ(run.touch->leftControlsRect->anchorMin(), rightAnchorMin);
    EXPECT_EQ(run.editor->rightBounds->anchorMin(), leftAnchorMin);
    // The loaded position has to be mirrored too, because controls in a scene without the editor
    // are placed from it.
    EXPECT_NEAR(MobileControlsHandler::joystickLoadedPos().x, -std::abs(before[0].position.x), 1e-3f);

    run.editor->FlipControls();
    // Compared through Snapshot's own equality, so positions may differ by rounding below 0.001.
    EXPECT_EQ(SnapshotOf(everything()), before);
    EXPECT_EQ(run.app.prefs().GetInt("flipped_controls_value"), 0);
}

// What the player arranged comes back in the next run of the game: positions, sides, and a position
// only half of which was stored.
TEST_F(TouchLayout, StoredLayoutIsRestoredInTheNextRun) {
    Vector2 sprintReleased, jumpDesign;
    {
        PhoneRun first(dir.path());
        first.app.Step(0.05f);
        jumpDesign = first.demos()[2]->anchoredPosition();
        RectTransform& sprint = *first.editor->demoSprintUI;
        first.Drag(sprint, sprint.LocalPointToScreenPoint({-60, 40}));
        // Read before the flip, so x still has the sign of the original side; the expected value
        // further down takes its absolute value.
        sprintReleased = sprint.anchoredPosition();
        first.editor->FlipControls();
        first.app.prefs().SetFloat("jump_button_pos_x", -500);  // as if only the x half had been written
        // Needed before the run ends: the second run can only read what has reached the file.
        first.app.Step(0.05f);                                  // the preferences file is written
    }
    // The first run has been destroyed with its block, so this one gets the layout from the
    // directory alone.
    PhoneRun second(dir.path());
    second.app.Step(0.05f);
    EXPECT_TRUE(second.editor->isFlipped);
    const Vector2 sprintNow{std::abs(sprintReleased.x), sprintReleased.y};  // on the swapped side
    EXPECT_EQ(second.demos()[1]->anchoredPosition(), sprintNow);
    EXPECT_EQ(second.mains()[1]->anchoredPosition(), sprintNow);
    EXPECT_EQ(second.demos()[1]->anchorMin(), Vector2(0, 0));
    // The stored x of -500 becomes 500 because the layout is flipped, while the y that was never
    // stored falls back to the design value.
    EXPECT_EQ(second.demos()[2]->anchoredPosition(), Vector2(500, jumpDesign.y));
}

TEST_F(TouchLayout, ResetStoresUnflippedAndEveryDesignPosition) {
    PhoneRun run(dir.path());
    std::vector<Vector2> design;
    for (RectTransform* demo : run.demos()) design.push_back(demo->anchoredPosition());
    run.app.Step(0.05f);
    // One control is moved and the sides are swapped first, so the reset has both a position and a
    // flip to undo.
    run.Drag(*run.editor->demoCrouchUI, {1500, 400});
    run.editor->FlipControls();
    run.editor->ResetButtonPositions();
    EXPECT_FALSE(run.editor->isFlipped);
    // The fallback of -1 differs from the expected 0, so the check fails if the key is merely
    // absent. The 1e9 fallbacks below do the same for the positions, including those of controls
    // that were never dragged.
    EXPECT_EQ(run.app.prefs().GetInt("flipped_controls_value", -1), 0);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kKeys[i]);
        EXPECT_EQ(run.demos()[i]->anchoredPosition(), design[i]);
        EXPECT_EQ(run.mains()[i]->anchoredPosition(), design[i]);
        EXPECT_FLOAT_EQ(run.app.prefs().GetFloat(std::string(kKeys[i]) + "_x", 1e9f), design[i].x);
        EXPECT_FLOAT_EQ(run.app.prefs().GetFloat(std::string(kKeys[i]) + "_y", 1e9f), design[i].y);
    }
}

// A match scene without the editor: its controls take the positions last applied in this run, and
// keep their design position where none was applied yet.
TEST_F(TouchLayout, ControlsWithoutAnEditorTakeTheLastAppliedPositions) {
    PhoneRun run(dir.path(), false);
    // Assigned before the first frame, in which the stick picks it up. Nothing is assigned for the
    // sprint button, which must therefore stay where it was built.
    MobileControlsHandler::joystickLoadedPos() = {300, 200};
    const Vector2 sprintDesign = run.mains()[1]->anchoredPosition();
    run.app.Step(0.05f);
    EXPECT_EQ(run.mains()[0]->anchoredPosition(), Vector2(300, 200));
    EXPECT_EQ(run.mains()[1]->anchoredPosition(), sprintDesign);

    MobileControlsHandler::sprintButtonLoadedPos() = {-250, 120};
    engine::GameObject& sprint = run.touch->sprintButton->gameObject();
    sprint.SetActive(false);
    // No frame is stepped before the check, so the position must be taken during the activation
    // itself.
    sprint.SetActive(true);  // picked up again when the control is shown again
    EXPECT_EQ(run.mains()[1]->anchoredPosition(), Vector2(-250, 120));
}

TEST_F(TouchLayout, TogglesColourTheirOutlineAndLabelOnly) {
    PhoneRun run(dir.path(), false);
    run.app.Step(0.05f);
    TouchControls& t = *run.touch;
    // The rows build on each other, as the colours are not reset in between, and each gives both
    // buttons' colours after its click. The last row turns sprint off and expects crouch to keep
    // the used colour from the second row, so the order matters.
    struct Case {
        engine::Button* button;
        bool isUsed;
        engine::Color sprint, crouch;
    } cases[] = {
        {t.sprintButton.Get(), true, t.usedColor, t.unUsedColor},
        {t.crouchButton.Get(), true, t.usedColor, t.usedColor},
        {t.jumpButton.Get(), false, t.usedColor, t.usedColor},  // ignored
        {t.sprintButton.Get(), false, t.unUsedColor, t.usedColor},
    };
    for (const Case& c : cases) {
        t.OnButtonClick(c.button, c.isUsed);
        EXPECT_EQ(t.sprintButtonOutline->color, c.sprint);
        EXPECT_EQ(t.sprintButtonText->color, c.sprint);
        EXPECT_EQ(t.crouchButtonOutline->color, c.crouch);
        EXPECT_EQ(t.crouchButtonText->color, c.crouch);
    }
}

TEST_F(TouchLayout, ControlsStatusAndLookAreaOnly) {
    PhoneRun run(dir.path(), false);
    run.app.Step(0.05f);
    TouchControls& t = *run.touch;
    EXPECT_TRUE(t.joystick->useArrowKeys);  // the desktop movement path
    // One call must switch both the look area's input and the visibility of the controls; the call
    // with false has to undo both.
    t.ControlsStatus(true);
    EXPECT_TRUE(t.touchField->allowTouchControls);
    EXPECT_TRUE(t.joystick->gameObject().activeInHierarchy());
    t.ControlsStatus(false);
    EXPECT_FALSE(t.touchField->allowTouchControls);
    EXPECT_FALSE(t.touchControlUIs->activeSelf());

    // Called while everything is hidden, so it has to show the common parent again and still keep
    // the stick and the jump button hidden. That is why these are checked with activeInHierarchy,
    // which also takes the parents into account.
    t.EnableTouchFieldOnly();
    EXPECT_TRUE(t.touchControlUIs->activeSelf());
    EXPECT_TRUE(t.touchField->allowTouchControls);
    EXPECT_TRUE(t.touchField->gameObject().activeInHierarchy());
    EXPECT_FALSE(t.joystick->gameObject().activeInHierarchy());
    EXPECT_FALSE(t.jumpButton->gameObject().activeInHierarchy());
}

}  // namespace
