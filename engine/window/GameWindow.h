#pragma once

#include <SDL2/SDL_video.h>

#include <chrono>
#include <string>

#include "engine/platform/Cursor.h"
#include "engine/platform/Screen.h"
#include "engine/window/SdlInputFeed.h"

namespace engine {
class App;
}

namespace engine::window {

// The App's desktop window: an SDL window with an OpenGL 4.5 core context, its event pump and its
// frame pacing.
//
// Each frame, before App::Step: PumpEvents (input goes to the App, closing the window asks the App
// to quit, focus goes to Application::isFocused) and ApplySettings (what the App's model asks for,
// applied when it changed: Screen's full-screen mode, QualitySettings::vSyncCount, the Cursor). After
// rendering: Present (swaps buffers), then WaitForNextFrame (the Application's target frame rate when
// vertical sync is off, uncapped when that is 0 or less; with sync on, the display's refresh rate over
// the sync count).
//
// Screen modes: Windowed is a resizable window, MaximizedWindow the same maximised,
// FullScreenWindow a borderless window over the desktop, ExclusiveFullScreen a change of the
// display's mode. The window writes its size in pixels, dpi and the display's current mode to the
// App's Screen after every change. A switch made by the window system is written back to Screen.
class GameWindow {
public:
    // The display rate assumed for vertical sync when the display reports none, in hertz.
    static constexpr double kFallbackRefreshRate = 60;

    explicit GameWindow(App& app) : app_(app), input_(app) {}
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Opens the window at the given size in pixels (shrunk to fit the display, keeping its shape)
    // with a current OpenGL 4.5 core context. False
    // when there is no display or no such context; `error` then says why, and nothing stays open.
    [[nodiscard]] bool Open(const std::string& title, int width, int height, std::string& error);

    void PumpEvents();
    void ApplySettings();
    void Present();
    void WaitForNextFrame();

    // The drawable size in pixels (what the renderer draws into).
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    SdlInputFeed& input() { return input_; }

private:
    void WriteScreenMetrics();
    void ApplyScreenMode(FullScreenMode mode);
    void ApplyVSync(int count);
    void ApplyCursor(const Cursor& cursor);
    void OnWindowEvent(const SDL_WindowEvent& event);

    App& app_;
    SdlInputFeed input_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoStarted_ = false;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    int windowedWidth_ = 0;  // points, while in another mode
    int windowedHeight_ = 0;

    // What was applied last, to apply only changes.
    FullScreenMode appliedMode_ = FullScreenMode::Windowed;
    int appliedVSync_ = -1;
    Cursor appliedCursor_;
    bool cursorApplied_ = false;
    std::chrono::steady_clock::time_point frameStart_ = std::chrono::steady_clock::now();
};

}  // namespace engine::window
