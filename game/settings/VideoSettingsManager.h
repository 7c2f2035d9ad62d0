#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/settings/LocalPreferences.h"

// The video tab, on desktop devices only (elsewhere the component does nothing): the screen mode,
// the frame-rate cap and vertical sync, each stored and applied again by every screen that starts.
// It also watches the window's full-screen flag, so a switch made by the window system or a key
// combination is stored as the matching mode.
class VideoSettingsManager : public engine::Behaviour {
public:
    static constexpr const char* SCREEN_MODE_KEY = LocalPreferences::SCREEN_MODE_KEY.key;
    static constexpr const char* FPS_KEY = LocalPreferences::FPS_KEY.key;
    static constexpr const char* VSYNC_KEY = LocalPreferences::VSYNC_KEY.key;

    engine::Ref<engine::Text> screenModequalityDisplayText;
    engine::Ref<engine::Button> leftButton, rightButton;
    // Full-screen window (always), exclusive full screen (Windows only), windowed.
    std::vector<engine::FullScreenMode> supportedScreenModes;
    int currentScreenModeIndex = 0;
    int previousFullScreenModeIndex = 0;  // the last applied mode that is not windowed
    bool isPlayingOnDesktop = false;
    bool isLastFullScreen = false;  // the screen's full-screen flag as last seen

    engine::Ref<engine::Text> fps_display_text;
    engine::Ref<engine::Button> fpsLeftButton, fpsRightButton;
    int currentFpxIndex = 0;
    std::array<int, 2> fpsRates{0, -1};  // [display refresh rate, uncapped]

    engine::Ref<engine::Toggle> vsyncToggle;

    void Start() override;
    void Update() override;

    void ApplyScreenModeSettings(int index, bool save);
    void ScreenModeToggleLeft();
    void ScreenModeToggleRight();
    // Index of the windowed entry; -1 when there is none.
    int GetWindowedModeIndex() const;

    void ApplyRefreshRateSettings(int index, bool save);
    void FPSToggleLeft();
    void FPSToggleRight();

    void ApplyVsyncSettings(bool value, bool save);
    void OnVsyncToggleChanged(bool value);

    // The label of a screen mode ("FullScreenWindow", "ExclusiveFullScreen", "Windowed").
    static std::string ScreenModeName(engine::FullScreenMode mode);

private:
    void LoadScreenMode();
    void LoadRefreshRate();
    void LoadVsync();
    // The current display mode's refresh rate in whole hertz (fraction dropped).
    int DisplayRefreshRate() const;
};
