/*
 * Opens an SDL window with an OpenGL context and keeps it and the App's model in step, in both
 * directions. ApplySettings compares the wanted screen mode, sync count and cursor with the copies
 * applied last and passes differences to SDL. Window events come back through OnWindowEvent, which
 * updates the screen size, the focus and the mode. WriteScreenMetrics also stores the refresh rate
 * from which WaitForNextFrame paces synced frames. Open must have succeeded before the window is
 * pumped, changed or presented.
 */
#include "engine/window/GameWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "engine/App.h"
#include "engine/platform/Platform.h"

namespace engine::window {

GameWindow::~GameWindow() {
    // Torn down in reverse order of creation: the context before its window, the window before the
    // video subsystem. The checks let a window that was never opened, or whose Open failed, pass
    // through.
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last SDL user also ends SDL's own connections (the desktop bus), which would leak.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool GameWindow::Open(const std::string& title, int width, int height, std::string& error) {
    // Without a window system named in the environment SDL would only probe and print its failures.
    const auto named = [](const char* variable) {
        // A variable that is set but empty counts as not set.
        const char* value = std::getenv(variable);
        return value != nullptr && *value != '\0';
    };
    if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    // SDL falls back to drivers that draw nowhere when no window system is reachable.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        error = "no window system reachable";
        // SDL counts its subsystem starts, so this one is given back here and the flag cleared, or
        // the destructor would give it back a second time.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
        return false;
    }
    // SDL reads these attributes while creating the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // A window larger than the display's usable area is shrunk to fit, keeping its shape.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (width > usable.w || height > usable.h)) {
        // The smaller ratio makes both sides fit: 2560 x 1440 on a usable 1280 x 1000 gives
        // min(0.5, 0.69) = 0.5, so 1280 x 720.
        const double scale =
            std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
        width = static_cast<int>(width * scale);
        height = static_cast<int>(height * scale);
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) context_ = SDL_GL_CreateContext(window_);
    // Covers both failures, since without a window the context stays null. The error text is
    // fetched first because the clean-up calls could replace it.
    if (context_ == nullptr) {
        error = SDL_GetError();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // The new window is an ordinary one, and the model is set to match. ApplySettings below then
    // makes the first sync and cursor calls: appliedVSync_ starts at -1, so a count of 0 is a
    // change as well.
    appliedMode_ = FullScreenMode::Windowed;
    app_.screen().SetFullScreenMode(FullScreenMode::Windowed);
    WriteScreenMetrics();
    ApplySettings();
    return true;
}

void GameWindow::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                app_.application().Quit();
                break;
            case SDL_WINDOWEVENT:
                OnWindowEvent(event.window);
                break;
            default:
                input_.Handle(event);
                break;
        }
    }
    // Called once per pump after the queue is drained, even when it held no events.
    input_.EndFrameEvents();
}

void GameWindow::OnWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            WriteScreenMetrics();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            app_.application().isFocused = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            app_.application().isFocused = false;
            break;
        default:
            break;
    }
    // A full-screen switch by the window system shows in the window's flags; the model follows it.
    const Uint32 flags = SDL_GetWindowFlags(window_);
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so it is compared as a
    // whole and tested first; otherwise a borderless window would pass for an exclusive one. With
    // neither set, only a full-screen mode falls back to Windowed, and MaximizedWindow stays as it
    // is.
    FullScreenMode shown = appliedMode_;
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
        shown = FullScreenMode::FullScreenWindow;
    else if ((flags & SDL_WINDOW_FULLSCREEN) != 0)
        shown = FullScreenMode::ExclusiveFullScreen;
    else if (Screen::IsFullScreen(appliedMode_))
        shown = FullScreenMode::Windowed;
    if (shown != appliedMode_) {
        // Both are changed together. If only the model changed, the next ApplySettings would see a
        // difference and switch the window again.
        appliedMode_ = shown;
        app_.screen().SetFullScreenMode(shown);
    }
}

void GameWindow::ApplySettings() {
    if (app_.screen().fullScreenMode() != appliedMode_) ApplyScreenMode(app_.screen().fullScreenMode());
    if (app_.quality().vSyncCount != appliedVSync_) ApplyVSync(app_.quality().vSyncCount);
    const Cursor& cursor = app_.cursor();
    // cursorApplied_ forces the first call, when the default appliedCursor_ may already equal the
    // wanted cursor although SDL was never told.
    if (!cursorApplied_ || cursor.visible != appliedCursor_.visible ||
        cursor.lockState != appliedCursor_.lockState)
        ApplyCursor(cursor);
}

void GameWindow::ApplyScreenMode(FullScreenMode mode) {
    // Remember the ordinary window's size, to return to it from the other modes.
    if (appliedMode_ == FullScreenMode::Windowed)
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    // Recorded before the SDL calls and whatever their result, so a switch that SDL refuses is not
    // tried again by each ApplySettings.
    appliedMode_ = mode;
    switch (mode) {
        case FullScreenMode::ExclusiveFullScreen: {
            // The display mode is set before the switch because SDL uses it on entering full
            // screen. Taking the desktop's mode of the window's own display keeps that display's
            // resolution.
            SDL_DisplayMode desktop;
            if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window_), &desktop) == 0)
                SDL_SetWindowDisplayMode(window_, &desktop);
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
            break;
        }
        case FullScreenMode::FullScreenWindow:
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
        case FullScreenMode::MaximizedWindow:
            SDL_SetWindowFullscreen(window_, 0);
            SDL_MaximizeWindow(window_);
            break;
        case FullScreenMode::Windowed:
            SDL_SetWindowFullscreen(window_, 0);
            SDL_RestoreWindow(window_);
            // The width is still 0 if the window system made the first switch, since OnWindowEvent
            // remembers no size; the size SDL restores then stands.
            if (windowedWidth_ > 0) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
            break;
    }
    WriteScreenMetrics();
}

void GameWindow::ApplyVSync(int count) {
    // The requested count is kept even if SDL refuses the interval, so WaitForNextFrame still
    // paces by it.
    appliedVSync_ = count;
    // SDL swaps on every blank at most; counts above 1 wait one blank and the frame cap does the rest.
    if (SDL_GL_SetSwapInterval(count > 0 ? 1 : 0) != 0 && count > 0) SDL_GL_SetSwapInterval(0);
}

void GameWindow::ApplyCursor(const Cursor& cursor) {
    appliedCursor_ = cursor;
    cursorApplied_ = true;
    SDL_ShowCursor(cursor.visible ? SDL_ENABLE : SDL_DISABLE);
    // Both calls are made for every lock state, so going from Locked to Confined, or to neither,
    // also undoes the previous one.
    SDL_SetRelativeMouseMode(cursor.lockState == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(window_, cursor.lockState == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
}

void GameWindow::WriteScreenMetrics() {
    int pointsWide = 0, pointsHigh = 0;
    // Window size is in points and drawable size in pixels, which differ on high-density displays:
    // 1280 points over 2560 pixels give a pixelsPerPoint of 2.
    SDL_GetWindowSize(window_, &pointsWide, &pointsHigh);
    SDL_GL_GetDrawableSize(window_, &pixelWidth_, &pixelHeight_);
    Screen& screen = app_.screen();
    screen.width = pixelWidth_;
    screen.height = pixelHeight_;
    screen.safeArea = Rect{0, 0, static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_)};
    input_.pixelsPerPoint =
        pointsWide > 0 ? static_cast<float>(pixelWidth_) / static_cast<float>(pointsWide) : 1;
    const int display = SDL_GetWindowDisplayIndex(window_);
    float dpi = 0;
    // A failed query leaves the earlier dpi in place, and the same holds for the resolution below.
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0) screen.dpi = dpi;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        screen.currentResolution.width = mode.w;
        screen.currentResolution.height = mode.h;
        screen.currentResolution.refreshRateRatio = {
            static_cast<uint32_t>(mode.refresh_rate > 0 ? mode.refresh_rate : 0),
            mode.refresh_rate > 0 ? 1u : 0u};
    }
}

void GameWindow::Present() {
    SDL_GL_SwapWindow(window_);
}

void GameWindow::WaitForNextFrame() {
    // With sync on, the cap is the display's rate over the sync count: it paces counts above 1 and
    // displays whose swaps do not wait (virtual and software ones); on others the swap already has.
    double rate = app_.application().targetFrameRate;
    if (appliedVSync_ > 0) {
        // A 144 Hz display with a sync count of 2 gives 72 frames a second; with no known rate it
        // is 60 / 2 = 30.
        const double refresh = app_.screen().currentResolution.refreshRateRatio.value();
        rate = (refresh > 0 ? refresh : kFallbackRefreshRate) / appliedVSync_;
    }
    // frameStart_ is when the previous wait ended, so work done since then counts: at a rate of 50
    // a frame lasts 20 ms, and after 12 ms of work about 8 are slept. A late frame does not sleep.
    if (rate > 0) std::this_thread::sleep_until(frameStart_ + std::chrono::duration<double>(1.0 / rate));
    // Taken from the clock rather than from the planned time, so a late frame is not made up for
    // by shorter ones after it.
    frameStart_ = std::chrono::steady_clock::now();
}

}  // namespace engine::window
