#pragma once

#include <cstdint>

#include "engine/math/Rect.h"

namespace engine {

// How the game window occupies the display. ExclusiveFullScreen changes the display mode;
// FullScreenWindow is a borderless window covering the display; MaximizedWindow and Windowed are
// ordinary windows.
enum class FullScreenMode { ExclusiveFullScreen, FullScreenWindow, MaximizedWindow, Windowed };

// A refresh rate as an exact ratio in hertz (60000 / 1001 for 59.94 Hz). Both parts are 0 when no
// display is known.
struct RefreshRate {
    uint32_t numerator = 0;
    uint32_t denominator = 0;

    // numerator / denominator in hertz; 0 when the denominator is 0.
    double value() const {
        return denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
    }
};

// A display mode: size in pixels and refresh rate.
struct Resolution {
    int width = 0;
    int height = 0;
    RefreshRate refreshRateRatio;
};

// The App's screen. The window back end writes the sizes, safe area, dpi and current display mode,
// and applies fullScreenMode whenever it differs from what the window shows (read once per frame).
// Without a display every size and rate is 0.
class Screen {
public:
    // Size of the game window in pixels.
    int width = 0;
    int height = 0;
    // The part of the window not covered by notches or rounded corners, in pixels from the
    // bottom-left corner; the whole window on desktops.
    Rect safeArea;
    // Pixels per inch of the display; 0 when unknown.
    float dpi = 0;
    // The display's current mode (the desktop mode, not the window size).
    Resolution currentResolution;

    FullScreenMode fullScreenMode() const { return fullScreenMode_; }
    // Also sets the full-screen flag: true for the two full-screen modes.
    void SetFullScreenMode(FullScreenMode mode) { fullScreenMode_ = mode; }

    // True in ExclusiveFullScreen and FullScreenWindow.
    bool fullScreen() const { return IsFullScreen(fullScreenMode_); }
    // Switching on from a window goes to FullScreenWindow; switching off goes to Windowed. Setting
    // the flag it already has changes nothing. The window back end calls this when the window system
    // or a key combination toggles full screen.
    void SetFullScreen(bool on) {
        if (on == fullScreen()) return;
        fullScreenMode_ = on ? FullScreenMode::FullScreenWindow : FullScreenMode::Windowed;
    }

    static bool IsFullScreen(FullScreenMode mode) {
        return mode == FullScreenMode::ExclusiveFullScreen || mode == FullScreenMode::FullScreenWindow;
    }

private:
    FullScreenMode fullScreenMode_ = FullScreenMode::Windowed;
};

}  // namespace engine
