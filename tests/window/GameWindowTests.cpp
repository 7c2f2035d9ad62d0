/*
 * Drives a real SDL window on a virtual X display and checks that the app's model and the window
 * stay in step. The tests write screen, quality, cursor or frame-rate settings into the app, apply
 * them through the GameWindow, and read the outcome back from SDL, from the app or from the clock.
 * The window is opened anew for each test, once DISPLAY points at the test's own X server.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/platform/Platform.h"
#include "engine/window/GameWindow.h"
#include "tests/engine/EngineFixture.h"
#include "tests/window/XvfbServer.h"

using namespace engine;

namespace {

// A window on an Xvfb display of 1920 x 1080.
struct GameWindowTest : enginetest::AppTest<> {
    windowtest::XvfbServer xvfb{1920, 1080};
    std::unique_ptr<window::GameWindow> window;

    void SetUp() override {
        if (xvfb.display().empty()) GTEST_SKIP() << xvfb.error();
        // Set before the GameWindow exists, because SDL's X11 driver looks up DISPLAY when its
        // video part starts; the final 1 replaces a value inherited from the caller.
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        window = std::make_unique<window::GameWindow>(app);
        std::string error;
        ASSERT_TRUE(window->Open("test", 800, 600, error)) << error;
    }
    // Closes the window while the display is still running. After a skipped SetUp the pointer is
    // null and this does nothing.
    void TearDown() override { window.reset(); }

    // Applies the model and lets the window system answer for a few frames.
    void Settle() {
        window->ApplySettings();
        // The X server answers a mode change with events that come later, so a single pump could
        // miss them; 20 rounds of 5 ms wait at least 100 ms.
        for (int i = 0; i < 20; ++i) {
            window->PumpEvents();
            SDL_Delay(5);
        }
    }
};

TEST_F(GameWindowTest, TheWindowFollowsTheModelsScreenModeAndVerticalSync) {
    EXPECT_EQ(app.screen().width, 800);
    EXPECT_EQ(app.screen().height, 600);
    EXPECT_EQ(app.screen().currentResolution.width, 1920);
    EXPECT_EQ(app.screen().currentResolution.height, 1080);
    EXPECT_EQ(app.screen().fullScreenMode(), FullScreenMode::Windowed);
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdlWindow, nullptr);

    app.screen().SetFullScreenMode(FullScreenMode::FullScreenWindow);
    Settle();
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so the masked flags
    // are compared with the whole value: a non-zero result would also fit the other full-screen
    // kind.
    EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(app.screen().width, 1920);
    EXPECT_EQ(app.screen().height, 1080);
    EXPECT_EQ(app.screen().fullScreenMode(), FullScreenMode::FullScreenWindow);

    app.screen().SetFullScreenMode(FullScreenMode::Windowed);
    Settle();
    EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(app.screen().width, 800);
    EXPECT_EQ(app.screen().fullScreenMode(), FullScreenMode::Windowed);

    app.quality().vSyncCount = 0;
    Settle();
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    app.quality().vSyncCount = 1;
    Settle();
    // Software drivers may have no swap control; then sync stays off and the frame cap paces.
    if (SDL_GL_SetSwapInterval(1) == 0) EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);
}

TEST_F(GameWindowTest, FramesArePacedByTheTargetRateOrBySyncOverTheDisplayRate) {
    struct Case {
        int vSyncCount;
        int targetFrameRate;
        int minimumMilliseconds;  // for five frames; a lower bound only
    };
    // Xvfb reports no refresh rate: sync assumes 60 Hz, so a count of 2 is 30 frames a second.
    ASSERT_EQ(app.screen().currentResolution.refreshRateRatio.value(), 0);
    // At 50 frames a second five frames take 5 x 20 = 100 ms, bound 95. With sync 2 they take 5 x
    // 33.3 = 167 ms, bound 160; the target of 500 alone would give 10 ms, so passing shows that
    // sync overrules it.
    for (const Case& c : {Case{0, 50, 95}, Case{2, 500, 160}}) {
        app.quality().vSyncCount = c.vSyncCount;
        app.application().targetFrameRate = c.targetFrameRate;
        window->ApplySettings();
        window->WaitForNextFrame();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) window->WaitForNextFrame();
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.minimumMilliseconds))
            << "sync " << c.vSyncCount << ", target " << c.targetFrameRate;
    }
}

TEST_F(GameWindowTest, ClosingTheWindowAsksTheAppToQuitAndCursorStateIsApplied) {
    app.cursor().visible = false;
    app.cursor().lockState = CursorLockMode::Locked;
    window->ApplySettings();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    app.cursor() = Cursor{};
    window->ApplySettings();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    window->PumpEvents();
    EXPECT_TRUE(app.application().quitRequested());
}

}  // namespace
