/*
 * Checks how the video settings follow the machine: which screen modes a platform offers, how the
 * stored mode index and the real window state keep each other up to date, and how the display's
 * refresh rate sets the frame rate cap. The stored value is a position in the platform's mode
 * list, so the same number can mean different modes on different platforms.
 */
#include <string>
#include <vector>

#include "tests/settings/SettingsFixture.h"

namespace settingstest {
namespace {

using engine::FullScreenMode;
using engine::RuntimePlatform;

TEST_F(SettingsFixture, TheScreenModesOfferedFollowThePlatform) {
    struct Case {
        RuntimePlatform platform;
        std::vector<FullScreenMode> modes;
        int windowedIndex;
    };
    // Windowed comes last in each desktop list, at index 2 on Windows and 1 on Linux and macOS,
    // which lack the exclusive mode. An empty list has no windowed entry, hence -1.
    const std::vector<Case> cases = {
        {RuntimePlatform::WindowsPlayer,
         {FullScreenMode::FullScreenWindow, FullScreenMode::ExclusiveFullScreen, FullScreenMode::Windowed},
         2},
        {RuntimePlatform::LinuxPlayer, {FullScreenMode::FullScreenWindow, FullScreenMode::Windowed}, 1},
        {RuntimePlatform::OSXPlayer, {FullScreenMode::FullScreenWindow, FullScreenMode::Windowed}, 1},
        // Not a desktop: the video settings do nothing at all.
        {RuntimePlatform::Android, {}, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.platform));
        testsupport::TempDir install;
        SettingsClient client(install.path(), {.platform = test.platform});
        client.Step();
        EXPECT_EQ(client.video->supportedScreenModes, test.modes);
        EXPECT_EQ(client.video->GetWindowedModeIndex(), test.windowedIndex);
        EXPECT_EQ(client.video->isPlayingOnDesktop, !test.modes.empty());
        // On a desktop the first frame already stores a screen mode; elsewhere the key must stay
        // absent.
        EXPECT_EQ(client.Has(VideoSettingsManager::SCREEN_MODE_KEY), !test.modes.empty());
    }
}

TEST_F(SettingsFixture, AWindowedStartStoresTheWindowedEntryAtLoad) {
    auto client = Start({.platform = RuntimePlatform::WindowsPlayer, .startFullScreen = false});
    client->Step();
    EXPECT_EQ(client->Int(VideoSettingsManager::SCREEN_MODE_KEY), 2);
    EXPECT_EQ(client->video->screenModequalityDisplayText->text, "Windowed");
    // Windowed is the last of the three entries, so only the arrow back to the earlier ones is
    // shown.
    EXPECT_TRUE(client->video->leftButton->gameObject().activeSelf());
    EXPECT_FALSE(client->video->rightButton->gameObject().activeSelf());
}

TEST_F(SettingsFixture, AFullScreenSwitchMadeOutsideTheScreenIsStored) {
    auto client = Start({.platform = RuntimePlatform::WindowsPlayer});
    // Index 1 is ExclusiveFullScreen in the Windows list. It is not the first entry, so the return
    // to full screen below can tell a remembered mode from a default.
    client->app.prefs().SetInt(VideoSettingsManager::SCREEN_MODE_KEY, 1);
    client->Step(2);
    EXPECT_EQ(client->app.screen().fullScreenMode(), FullScreenMode::ExclusiveFullScreen);

    // The window system leaves full screen, then goes back: the last full-screen mode returns.
    client->app.screen().SetFullScreen(false);
    client->Step();
    EXPECT_EQ(client->Int(VideoSettingsManager::SCREEN_MODE_KEY), 2);
    // This call names no mode: getting index 1 back instead of 0 shows that the earlier
    // full-screen mode was remembered while the window was windowed.
    client->app.screen().SetFullScreen(true);
    client->Step();
    EXPECT_EQ(client->Int(VideoSettingsManager::SCREEN_MODE_KEY), 1);
    EXPECT_EQ(client->app.screen().fullScreenMode(), FullScreenMode::ExclusiveFullScreen);
}

TEST_F(SettingsFixture, TheFrameRateCapFollowsTheDisplayRefreshRate) {
    struct Case {
        engine::RefreshRate rate;
        int target;
        std::string label;
    };
    // The rate is a fraction cut down to a whole number: 60000/1001 is about 59.94 and gives 59,
    // not 60, for both the cap and the label.
    for (const Case& test :
         {Case{{60, 1}, 60, "60Hz"}, Case{{60000, 1001}, 59, "59Hz"}, Case{{144, 1}, 144, "144Hz"}}) {
        SCOPED_TRACE(test.label);
        testsupport::TempDir install;
        SettingsClient client(install.path(), {.refreshRate = test.rate});
        client.Step();
        EXPECT_EQ(client.app.application().targetFrameRate, test.target);
        EXPECT_EQ(client.video->fps_display_text->text, test.label);
        EXPECT_FALSE(client.video->fpsLeftButton->gameObject().activeSelf());
        EXPECT_TRUE(client.video->fpsRightButton->gameObject().activeSelf());
    }
}

}  // namespace
}  // namespace settingstest
