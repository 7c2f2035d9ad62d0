/*
 * Covers the plain state objects that describe the platform: the screen and its refresh rate, the
 * application with its platform, quit flag and URL opening, and the quality levels. Nothing here
 * opens a window or a browser. The tests set a value or make a request, then read back what the
 * object recorded, and the URL test plugs in its own opener to collect addresses. Objects are
 * built anew per test, and per case where an earlier mode could influence the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Platform.h"

namespace engine {
namespace {

TEST(PlatformTest, RefreshRateValue) {
    struct Case {
        uint32_t numerator, denominator;
        double hertz;
    };
    // The rate is a fraction, so 60000/1001, about 59.94 Hz, is kept without rounding. A zero
    // denominator yields 0, which callers have to read as "unknown" before dividing by it.
    const Case cases[] = {
        {0, 0, 0},   // no display
        {60, 0, 0},  // a broken report must not divide by zero
        {0, 1, 0},  {144, 1, 144}, {60000, 1001, 60000.0 / 1001.0},
    };
    for (const Case& c : cases) {
        const RefreshRate rate{c.numerator, c.denominator};
        EXPECT_DOUBLE_EQ(rate.value(), c.hertz) << c.numerator << "/" << c.denominator;
    }
    // 59.94 Hz truncates to 59 when taken as a whole frame rate.
    EXPECT_EQ(static_cast<int>(RefreshRate{60000, 1001}.value()), 59);

    // A default Screen stands for having no display: zero size and a refresh rate of 0.
    const Screen headless;
    EXPECT_EQ(headless.currentResolution.refreshRateRatio.value(), 0.0);
    EXPECT_EQ(headless.width, 0);
    EXPECT_EQ(headless.height, 0);
}

TEST(PlatformTest, ScreenModeDrivesTheFullScreenFlag) {
    struct Case {
        FullScreenMode mode;
        bool fullScreen;
    };
    // Only the two modes named full screen set the flag. A maximized window still counts as
    // windowed.
    const Case cases[] = {
        {FullScreenMode::ExclusiveFullScreen, true},
        {FullScreenMode::FullScreenWindow, true},
        {FullScreenMode::MaximizedWindow, false},
        {FullScreenMode::Windowed, false},
    };
    for (const Case& c : cases) {
        Screen screen;
        screen.SetFullScreenMode(c.mode);
        EXPECT_EQ(screen.fullScreen(), c.fullScreen) << static_cast<int>(c.mode);
    }
}

TEST(PlatformTest, FullScreenFlagSwitchesModeOnlyWhenItChanges) {
    struct Case {
        FullScreenMode from;
        bool on;
        FullScreenMode to;
    };
    // Switching on always leads to FullScreenWindow and switching off to Windowed, unless the flag
    // already has that value. The last two rows show this: exclusive mode and a maximized window
    // survive a request that changes nothing.
    const Case cases[] = {
        {FullScreenMode::Windowed, true, FullScreenMode::FullScreenWindow},
        {FullScreenMode::MaximizedWindow, true, FullScreenMode::FullScreenWindow},
        {FullScreenMode::ExclusiveFullScreen, false, FullScreenMode::Windowed},
        {FullScreenMode::FullScreenWindow, false, FullScreenMode::Windowed},
        {FullScreenMode::ExclusiveFullScreen, true, FullScreenMode::ExclusiveFullScreen},
        {FullScreenMode::MaximizedWindow, false, FullScreenMode::MaximizedWindow},
    };
    for (const Case& c : cases) {
        Screen screen;
        // The mode is set directly first, because the result of SetFullScreen depends on it.
        screen.SetFullScreenMode(c.from);
        screen.SetFullScreen(c.on);
        EXPECT_EQ(screen.fullScreenMode(), c.to) << static_cast<int>(c.from) << " -> " << c.on;
        EXPECT_EQ(screen.fullScreen(), c.on);
    }
}

TEST(PlatformTest, ApplicationDefaultsAndPlatformTests) {
    Application app;
    EXPECT_EQ(app.version, "1.0.0");
    EXPECT_EQ(app.targetFrameRate, -1);
    EXPECT_EQ(app.platform, Application::BuildPlatform());
#if defined(__linux__) && !defined(__ANDROID__)
    // Android builds define __linux__ as well, so they are excluded by the guard around this
    // check.
    EXPECT_EQ(app.platform, RuntimePlatform::LinuxPlayer);
#endif

    struct Case {
        RuntimePlatform platform;
        bool mobile;
    };
    const Case cases[] = {
        {RuntimePlatform::WindowsPlayer, false}, {RuntimePlatform::OSXPlayer, false},
        {RuntimePlatform::LinuxPlayer, false},   {RuntimePlatform::WebGLPlayer, false},
        {RuntimePlatform::Android, true},        {RuntimePlatform::IPhonePlayer, true},
    };
    for (const Case& c : cases) {
        // The platform is a plain member that can be overwritten, which lets one build test the
        // answers for the others. Both queries follow the current value.
        app.platform = c.platform;
        EXPECT_EQ(app.isMobilePlatform(), c.mobile) << static_cast<int>(c.platform);
        EXPECT_EQ(app.deviceType(), c.mobile ? DeviceType::Handheld : DeviceType::Desktop);
    }
}

TEST(PlatformTest, QuitIsARequestTheLoopReads) {
    Application app;
    EXPECT_FALSE(app.quitRequested());
    // Quit only sets a flag, and asking twice is the same as asking once.
    app.Quit();
    app.Quit();
    EXPECT_TRUE(app.quitRequested());
}

TEST(PlatformTest, OpenURLAcceptsOnlyWebAddresses) {
    Application app;
    std::vector<std::string> opened;
    // Stands in for the desktop opener, so the test can see exactly which addresses would be
    // passed on.
    app.urlOpener = [&](const std::string& url) { opened.push_back(url); };

    EXPECT_TRUE(app.OpenURL("https://example.org/privacy?lang=en"));
    // The scheme is matched without regard to case, and the address is stored as given, not
    // lowercased.
    EXPECT_TRUE(app.OpenURL("HTTP://example.org"));
    EXPECT_EQ(app.lastOpenedURL(), "HTTP://example.org");

    // The list covers empty input, a scheme with nothing behind it, a missing scheme, other
    // schemes, text ahead of the scheme, and spaces, line breaks or control characters inside the
    // address.
    for (const char* rejected : {"", "https://", "example.org", "file:///etc/passwd", "javascript:alert(1)",
                                 "-a https://example.org", "https://example.org/a b",
                                 "https://example.org\n--x", "https://example.org;\x7f"}) {
        EXPECT_FALSE(app.OpenURL(rejected)) << rejected;
    }
    // A refused address leaves the last accepted one in place and never reaches the opener, as the
    // next check confirms.
    EXPECT_EQ(app.lastOpenedURL(), "HTTP://example.org");
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.org/privacy?lang=en", "HTTP://example.org"}));

    // Without a desktop opener the address is only recorded.
    Application headless;
    EXPECT_TRUE(headless.OpenURL("https://example.org/store"));
    EXPECT_EQ(headless.lastOpenedURL(), "https://example.org/store");
}

TEST(PlatformTest, QualityLevelStaysWithinTheNamedLevels) {
    QualitySettings quality;
    EXPECT_EQ(quality.GetQualityLevel(), 0);
    // With no names there is nothing to index, so the name is empty although the level reads 0.
    EXPECT_EQ(quality.currentLevelName(), "");
    quality.SetQualityLevel(3);
    EXPECT_EQ(quality.GetQualityLevel(), 0);  // no levels yet

    quality.SetNames({"Performance", "Balanced", "High Fidelity"});
    struct Case {
        int requested, expected;
    };
    // Out-of-range requests are clamped, not ignored: with three names, 7 becomes 2 and -1 becomes
    // 0.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{7, 2}, Case{-1, 0}}) {
        quality.SetQualityLevel(c.requested, false);
        EXPECT_EQ(quality.GetQualityLevel(), c.expected) << c.requested;
    }
    // Reports the second argument of the latest SetQualityLevel call, which was false throughout
    // the loop.
    EXPECT_FALSE(quality.lastApplyExpensiveChanges());
    quality.SetQualityLevel(2, true);
    EXPECT_TRUE(quality.lastApplyExpensiveChanges());
    EXPECT_EQ(quality.currentLevelName(), "High Fidelity");

    // A shorter list pulls the current level into range.
    quality.SetNames({"Low", "High"});
    // The level was 2, and with two names the last valid index is 1. Without this the name lookup
    // below would run past the list.
    EXPECT_EQ(quality.GetQualityLevel(), 1);
    EXPECT_EQ(quality.currentLevelName(), "High");
    EXPECT_EQ(quality.vSyncCount, 1);
}

}  // namespace
}  // namespace engine
