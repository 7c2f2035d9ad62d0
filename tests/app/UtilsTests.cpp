/*
 * Checks the static helpers of the app shell through state that belongs to the current app:
 * preferences, key bindings, a pending error, the cursor and the toast. The fixture supplies that
 * app as `app`, so a helper called without an app argument and a direct look at `app` see the same
 * data. Four suite names share one fixture type, which keeps the groups apart in the test report
 * while the setup stays the same.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/app/GameLife.h"
#include "game/app/PlayerStatus.h"
#include "game/app/Utils.h"
#include "game/app/ui/Toast.h"
#include "tests/app/AppShellFixture.h"

namespace {

using UtilsTest = apptest::AppShellFixture;

TEST_F(UtilsTest, LoadVector2FallsBackPerHalf) {
    const engine::Vector2 def{3, 4};
    // Each half has its own key, the name plus _x or _y, and falls back alone. With nothing stored
    // the result is {3, 4}; once only the x key holds 10, it becomes {10, 4}.
    EXPECT_EQ(Utils::LoadVector2("joystick_pos", def), def);
    app.prefs().SetFloat("joystick_pos_x", 10);
    EXPECT_EQ(Utils::LoadVector2("joystick_pos", def), (engine::Vector2{10, 4}));
    Utils::SaveVector2("jump_button_pos", {-1.5f, 2.25f});
    EXPECT_EQ(app.prefs().GetFloat("jump_button_pos_x"), -1.5f);
    EXPECT_EQ(Utils::LoadVector2("jump_button_pos", def), (engine::Vector2{-1.5f, 2.25f}));
}

TEST_F(UtilsTest, DebugLogWritesOnlyWhenSwitchedOn) {
    engine::LogCapture capture(app.log());
    Utils::DebugLog("hidden message");
    EXPECT_FALSE(capture.Contains("hidden message"));
    // The accessor returns a reference, so the switch is set by assigning to the call. It must
    // start off, or the first message would be captured.
    Utils::enableDebugLogs() = true;
    Utils::DebugLog("shown message");
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Info, "shown message"));
}

TEST_F(UtilsTest, KeyDefaultsAndPerAppState) {
    EXPECT_EQ(static_cast<int>(Utils::jumpKeyCode()), 32);
    EXPECT_EQ(static_cast<int>(Utils::crouchKeyCode()), 99);
    EXPECT_EQ(static_cast<int>(Utils::sprintKeyCode()), 304);
    EXPECT_EQ(static_cast<int>(Utils::attackKeyCode()), 323);
    EXPECT_EQ(static_cast<int>(Utils::readyKeyCode()), 101);
    Utils::jumpKeyCode() = engine::KeyCode::J;
    engine::App other{engine::AppOptions{.name = "other", .dataDir = dir.path() + "/other"}};
    {
        // The scope makes the second app current until the block ends. The J binding must not show
        // there, and must still be in place afterwards.
        engine::App::Scope otherScope(other);
        EXPECT_EQ(Utils::jumpKeyCode(), engine::KeyCode::Space);
    }
    EXPECT_EQ(Utils::jumpKeyCode(), engine::KeyCode::J);
}

TEST_F(UtilsTest, RandomPlayerNameDrawsFrom1000To1999) {
    // The script fixes both ends of the draw: 0.0 gives 1000, and 0.9999 of 1000 values is 999.9,
    // cut to 999, giving 1999.
    app.random().Script({0.0, 0.9999});
    EXPECT_EQ(Utils::GetRandomPlayerName(), "Player1000");
    EXPECT_EQ(Utils::GetRandomPlayerName(), "Player1999");
}

TEST_F(UtilsTest, TouchControlsOnPhonesOnly) {
    app.application().platform = engine::RuntimePlatform::Android;
    EXPECT_TRUE(Utils::isTouchControls());
    app.application().platform = engine::RuntimePlatform::IPhonePlayer;
    EXPECT_TRUE(Utils::isTouchControls());
    app.application().platform = engine::RuntimePlatform::LinuxPlayer;
    EXPECT_FALSE(Utils::isTouchControls());
}

using GameLifeTest = apptest::AppShellFixture;

TEST_F(GameLifeTest, FirstErrorWinsUntilCleared) {
    EXPECT_FALSE(GameLife::showError());
    GameLife::SetError("CONNECTION LOST", "first");
    // This call is dropped as a whole; neither title nor description may come from it until
    // ClearErrors has run.
    GameLife::SetError("KICKED", "second");
    EXPECT_TRUE(GameLife::showError());
    EXPECT_EQ(GameLife::errorTitle(), "CONNECTION LOST");
    EXPECT_EQ(GameLife::errorDescription(), "first");
    GameLife::ClearErrors();
    EXPECT_FALSE(GameLife::showError());
    EXPECT_EQ(GameLife::errorTitle(), "");
    GameLife::SetError("KICKED", "second");
    EXPECT_EQ(GameLife::errorTitle(), "KICKED");
}

using PlayerStatusTest = apptest::AppShellFixture;

TEST_F(PlayerStatusTest, PlayingLocksNotPlayingFreesOtherValuesIgnored) {
    PlayerStatus::UpdatePlayerStatus(PlayerStatus::Status::PLAYING);
    EXPECT_FALSE(app.cursor().visible);
    EXPECT_EQ(app.cursor().lockState, engine::CursorLockMode::Locked);
    // Sent while the cursor is locked, so handling it like NOT_PLAYING would show up as a freed
    // cursor.
    PlayerStatus::UpdatePlayerStatus(static_cast<PlayerStatus::Status>(2));
    EXPECT_FALSE(app.cursor().visible);
    EXPECT_EQ(app.cursor().lockState, engine::CursorLockMode::Locked);
    PlayerStatus::UpdatePlayerStatus(PlayerStatus::Status::NOT_PLAYING);
    EXPECT_TRUE(app.cursor().visible);
    EXPECT_EQ(app.cursor().lockState, engine::CursorLockMode::None);
}

using ToastTest = apptest::AppShellFixture;

TEST_F(ToastTest, ShowsForItsDurationAndDismisses) {
    Toast::Show("Copied to Clipboard", 0.5f);
    EXPECT_TRUE(Toast::isShowing());
    EXPECT_EQ(Toast::currentText(), "Copied to Clipboard");
    // 30 steps of 0.02 s make 0.6 s, clear of the 0.5 s duration, so rounding cannot decide the
    // result.
    for (int i = 0; i < 30; ++i) app.Step(0.02f);
    EXPECT_FALSE(Toast::isShowing());
    Toast::Show("again", 10);
    Toast::Dismiss();
    EXPECT_FALSE(Toast::isShowing());
}

}  // namespace
