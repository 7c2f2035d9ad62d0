// Looking: the first-person camera from the pointer and from the touch look area, the look area's
// taps and finger hand-off, the spectator camera's input hook, and the name tag facing the camera.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/camera/CameraInputAxis.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/platform/Application.h"
#include "game/player/BillBoard.h"
#include "game/player/TouchCine.h"
#include "game/player/TouchField.h"
#include "game/settings/GraphicsSettingsManager.h"
#include "game/settings/TouchControls.h"
#include "tests/player/PlayerWorld.h"

namespace {

using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;
using playertest::In;
using playertest::PlayerWorld;

TEST(Look, ThePointerTurnsTheCameraAtTheHeadWithinThePitchLimits) {
    PlayerWorld w(0);
    PlayerManager* own = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    FPVCameraController& look = *own->fpvCamera;
    engine::Input& input = w.host().input();

    input.SetPointerDelta({100, 0});  // "Mouse X" reads 100 x 0.1 = 10
    w.Step();
    EXPECT_FLOAT_EQ(look.yRotation, 10);
    EXPECT_FLOAT_EQ(look.mouseSpeed, 0) << "speed calculation is off";
    input.SetPointerDelta({0, -100000});
    w.Step();
    EXPECT_FLOAT_EQ(look.xRotation, 70);
    input.SetPointerDelta({0, 100000});
    w.Step();
    EXPECT_FLOAT_EQ(look.xRotation, -70);

    // The camera eases towards the target and sits at the head focus point.
    w.StepFor(2.0f);
    engine::Transform& camera = engine::Camera::main(w.host())->transform();
    EXPECT_NEAR(camera.eulerAngles().y, 10, 0.1f);
    EXPECT_LT(Vector3::Distance(camera.position(), own->headFocusOutside->position()), 1e-4f);
    EXPECT_NEAR(own->transform().eulerAngles().y, 0, 0.01f) << "a slow look leaves the body";

    // Stopped: no look at all.
    look.stopActivity = true;
    input.SetPointerDelta({100, 100});
    w.Step();
    EXPECT_FLOAT_EQ(look.yRotation, 10);
}

TEST(Look, AFastLookTurnsTheBodyOnlyWithTheSpeedCalculationOn) {
    for (bool calculate : {false, true}) {
        PlayerWorld w(0);
        PlayerManager* own = w.Spawn(0, {0, 0.1f, 0});
        w.Enable(0);
        own->fpvCamera->allowMouseSpeedCalculation = calculate;
        for (int i = 0; i < 10; ++i) {
            w.host().input().SetPointerDelta({300, 0});  // 30 degrees a frame, above the threshold of 10
            w.Step();
        }
        const float yaw = own->transform().eulerAngles().y;
        if (calculate)
            EXPECT_GT(yaw, 20);
        else
            EXPECT_NEAR(yaw, 0, 0.01f);
    }
}

// A look area on its own, fed by pointer events and the touch list of one App.
struct Field {
    PlayerWorld w{0};
    TouchField* field = nullptr;
    int taps = 0;

    Field() {
        field =
            In(w.host(), [&] { return &w.host().CreateGameObject("Look Area").AddComponent<TouchField>(); });
        field->allowTouchControls = true;
        field->onClicked.Add([this] { ++taps; });
    }
    void Down(int id, Vector2 at) {
        engine::PointerEventData data;
        data.pointerId = id;
        data.position = at;
        field->OnPointerDown(data);
    }
    void Up(int id) {
        engine::PointerEventData data;
        data.pointerId = id;
        field->OnPointerUp(data);
    }
    void Frame(std::vector<engine::Touch> touches) {
        w.host().input().SetTouches(touches);
        w.Step();
    }
};

TEST(Look, TheLookAreaTellsTapsFromDragsAndHandsOverBetweenFingers) {
    {
        Field f;  // put down and lifted without moving: one tap
        f.Down(0, {100, 100});
        f.Frame({{0, TouchPhase::Began, {100, 100}, {}}});
        f.Frame({{0, TouchPhase::Stationary, {100, 100}, {}}});
        f.Up(0);
        f.Frame({});
        EXPECT_EQ(f.taps, 1);
        EXPECT_FALSE(f.field->Pressed);
    }
    {
        Field f;  // a finger that moves is no tap; its movement is the look delta
        f.Down(0, {100, 100});
        f.Frame({{0, TouchPhase::Began, {100, 100}, {}}});
        f.Frame({{0, TouchPhase::Moved, {120, 90}, {}}});
        EXPECT_EQ(f.field->TouchDeltaPosition, Vector2(10, -5));  // x slowFactor 0.5
        f.Up(0);
        f.Frame({});
        EXPECT_EQ(f.taps, 0);
        EXPECT_EQ(f.field->TouchDeltaPosition, Vector2(0, 0));
    }
    {
        Field f;  // two fingers: lifting the steering one gives no delta until the other moves
        f.Down(0, {100, 100});
        f.Frame({{0, TouchPhase::Began, {100, 100}, {}}});
        f.Down(1, {300, 100});
        f.Frame({{0, TouchPhase::Stationary, {100, 100}, {}}, {1, TouchPhase::Began, {300, 100}, {}}});
        EXPECT_EQ(f.field->currentPointerId, 1);
        f.Up(1);  // the steering finger goes; the resting finger 0 stays listed
        f.Frame({{0, TouchPhase::Stationary, {100, 100}, {}}});
        EXPECT_EQ(f.field->TouchDeltaPosition, Vector2(0, 0));
        f.Frame({{0, TouchPhase::Moved, {140, 100}, {}}});
        EXPECT_EQ(f.field->currentPointerId, 0);
        EXPECT_EQ(f.field->TouchDeltaPosition, Vector2(20, 0));  // since finger 0's own last position
    }
    {
        Field f;  // the mouse's pointer id (-1) is a pointer like any other: no tap without a press
        f.Up(-1);
        f.Frame({});
        EXPECT_EQ(f.taps, 0);
    }
}

TEST(Look, OnTouchPlatformsTheLookAreaTurnsTheCamera) {
    PlayerWorld w(0);
    w.host().application().platform = engine::RuntimePlatform::Android;
    TouchField* field = &w.AddLookArea(0);
    PlayerManager* own = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    FPVCameraController& look = *own->fpvCamera;
    look.sensX = look.sensY = 2;
    engine::PointerEventData finger;
    finger.pointerId = 0;
    finger.position = {100, 100};
    field->OnPointerDown(finger);
    const std::array<engine::Touch, 1> began{engine::Touch{0, TouchPhase::Began, {100, 100}, {}}};
    w.host().input().SetTouches(began);
    w.Step();
    EXPECT_TRUE(look.moveFromTouch);
    const std::array<engine::Touch, 1> moved{engine::Touch{0, TouchPhase::Moved, {116, 108}, {}}};
    w.host().input().SetTouches(moved);
    w.Step();  // a look delta of (8, 4)
    EXPECT_FLOAT_EQ(look.yRotation, 16);
    EXPECT_FLOAT_EQ(look.xRotation, -8);
}

TEST(Look, TheSpectatorCameraHookAnswersPerAxisAndGoesWithItsComponent) {
    PlayerWorld w(0);
    engine::App& app = w.host();
    TouchField* field = &w.AddLookArea(0);
    TouchCine* cine =
        In(app, [&] { return &app.CreateGameObject("Spectator Input").AddComponent<TouchCine>(); });
    w.Step();
    engine::CameraInputAxis& hook = engine::CameraInputAxis::Of(app);
    ASSERT_TRUE(hook.installed());
    cine->sensX = 2;
    cine->sensY = 4;
    field->TouchDeltaPosition = {10, 8};

    app.input().SetPointerDelta({30, 0});
    w.Step();
    EXPECT_FLOAT_EQ(hook.GetAxis(app, "Mouse X"), 3) << "no touches: the engine's own axis";
    const std::array<engine::Touch, 1> finger{engine::Touch{0, TouchPhase::Moved, {1, 1}, {}}};
    app.input().SetTouches(finger);
    w.Step();
    EXPECT_FLOAT_EQ(hook.GetAxis(app, "Mouse X"), 5);
    EXPECT_FLOAT_EQ(hook.GetAxis(app, "Mouse Y"), 2);
    {
        engine::LogCapture log(app.log());
        EXPECT_FLOAT_EQ(hook.GetAxis(app, "Horizontal"), 0);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Input <Horizontal> not recognized."));
    }
    cine->stopMovement();  // the pause menu is open
    EXPECT_FLOAT_EQ(hook.GetAxis(app, "Mouse X"), 0);
    EXPECT_FLOAT_EQ(hook.GetAxis(app, "Mouse Y"), 0);
    cine->continueMovement();

    In(app, [&] { app.Destroy(cine->gameObject()); });
    w.Step();
    EXPECT_FALSE(hook.installed());
}

TEST(Look, TheNameTagFloatsAboveTheHeadFacingTheCamera) {
    PlayerWorld w(1);
    w.Spawn(0, {0, 0.1f, 0});
    w.Spawn(1, {0, 0.1f, 5});
    engine::Transform& camera = engine::Camera::main(w.host())->transform();
    camera.SetPosition({3, 4, -2});
    w.Step();
    PlayerManager& other = *w.Character(0, 1);
    engine::Transform& tag = other.playerCanvas->transform();
    EXPECT_NEAR(tag.position().y, other.headFocusTransform->position().y + 1, 1e-4f);
    const Vector3 away = (tag.position() - camera.position()).normalized();
    EXPECT_LT(Vector3::Distance(tag.forward(), away), 1e-3f);
    // Another player's tag follows the interface hider.
    EXPECT_TRUE(other.playerCanvas->activeSelf());
}

TEST(Look, TheMainCameraFollowsTheGraphicsSettingsFieldOfView) {
    PlayerWorld w(1);
    GraphicsSettingsManager* graphics = In(w.peer(1), [&] {
        return &w.peer(1).CreateGameObject("Graphics").AddComponent<GraphicsSettingsManager>();
    });
    w.Step();
    PlayerManager* own = w.Spawn(1, {0, 0.1f, 0});
    engine::Camera& camera = *own->mainCamera;

    In(w.peer(1), [&] { graphics->ApplyFOVSettings(75, false); });
    EXPECT_FLOAT_EQ(camera.fieldOfView, 75) << "every applied field of view reaches the camera";
    camera.fieldOfView = 50;
    w.Enable(1);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 75) << "enabling the own player takes the last applied value";
}

}  // namespace
