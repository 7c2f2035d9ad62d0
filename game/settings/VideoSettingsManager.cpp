/*
 * Applies three video settings and keeps the stored values and the widgets in step with them.
 * Start builds the list of screen modes, then each Load method reads a stored value and hands it
 * to the matching Apply method; the arrows and the toggle call the same Apply methods with save
 * set. An Apply method passes the value to the engine, stores it if asked, then refreshes its
 * widgets. Screen mode and frame rate are stored as list indices, so the order of those lists is
 * part of the stored data.
 */
#include "game/settings/VideoSettingsManager.h"

#include "engine/App.h"
#include "engine/Assert.h"
#include "engine/platform/Application.h"
#include "engine/platform/QualitySettings.h"
#include "game/settings/StoredSettingRules.h"

namespace {
constexpr const char* kUncappedLabel = "Infinite";

// Both arrows shown, then the one pointing past an end hidden (both with a single entry).
void ShowArrows(engine::Ref<engine::Button>& left, engine::Ref<engine::Button>& right, int index, int count) {
    // With three entries, index 0 shows only the right arrow, index 1 both and index 2 only the
    // left.
    if (left) left->gameObject().SetActive(index > 0);
    if (right) right->gameObject().SetActive(index < count - 1);
}
}  // namespace

std::string VideoSettingsManager::ScreenModeName(engine::FullScreenMode mode) {
    switch (mode) {
        case engine::FullScreenMode::ExclusiveFullScreen:
            return "ExclusiveFullScreen";
        case engine::FullScreenMode::FullScreenWindow:
            return "FullScreenWindow";
        case engine::FullScreenMode::MaximizedWindow:
            return "MaximizedWindow";
        case engine::FullScreenMode::Windowed:
            return "Windowed";
    }
    return "";
}

void VideoSettingsManager::Start() {
    const engine::Application& application = app().application();
    // Leaving here keeps isPlayingOnDesktop false, which also stops Update from touching the
    // screen mode.
    if (application.deviceType() != engine::DeviceType::Desktop) return;
    // The order decides what a stored index means: on Windows 1 is exclusive and 2 windowed, on
    // other desktops 1 is windowed.
    supportedScreenModes = {engine::FullScreenMode::FullScreenWindow};
    if (application.platform == engine::RuntimePlatform::WindowsPlayer)
        supportedScreenModes.push_back(engine::FullScreenMode::ExclusiveFullScreen);
    supportedScreenModes.push_back(engine::FullScreenMode::Windowed);
    isPlayingOnDesktop = true;
    LoadScreenMode();
    LoadRefreshRate();
    LoadVsync();
}

void VideoSettingsManager::Update() {
    if (!isPlayingOnDesktop) return;
    bool fullScreen = app().screen().fullScreen();
    // The remembered flag starts false, so a game already in full screen passes this check on its
    // first Update.
    if (fullScreen == isLastFullScreen) return;
    isLastFullScreen = fullScreen;
    if (fullScreen) {
        // Going from exclusive (1) to windowed (2) and back applies 1 again, because windowed
        // never replaces the remembered index.
        ApplyScreenModeSettings(previousFullScreenModeIndex, true);
    } else if (int windowed = GetWindowedModeIndex(); windowed != -1) {
        ApplyScreenModeSettings(windowed, true);
    }
}

int VideoSettingsManager::GetWindowedModeIndex() const {
    for (size_t i = 0; i < supportedScreenModes.size(); ++i)
        if (supportedScreenModes[i] == engine::FullScreenMode::Windowed) return static_cast<int>(i);
    return -1;
}

void VideoSettingsManager::LoadScreenMode() {
    int windowed = GetWindowedModeIndex();
    // A window that is already windowed wins over the stored mode and is stored in its place.
    if (!app().screen().fullScreen() && windowed != -1) {
        ApplyScreenModeSettings(windowed, true);
        return;
    }
    const auto& pref = LocalPreferences::SCREEN_MODE_KEY;
    ApplyScreenModeSettings(
        StoredSettingRules::Index(LocalPreferences::Get(pref), static_cast<int>(supportedScreenModes.size()),
                                  pref.defaultValue),
        false);
}

void VideoSettingsManager::ApplyScreenModeSettings(int index, bool save) {
    int count = static_cast<int>(supportedScreenModes.size());
    // The arrows, the stored value and Update all end here, so each caller must pass an index
    // inside the list.
    ENGINE_ASSERT(index >= 0 && index < count, "screen mode index outside the device's list");
    engine::FullScreenMode mode = supportedScreenModes[static_cast<size_t>(index)];
    app().screen().SetFullScreenMode(mode);
    if (save) LocalPreferences::Set(LocalPreferences::SCREEN_MODE_KEY, index);
    currentScreenModeIndex = index;
    if (mode != engine::FullScreenMode::Windowed) previousFullScreenModeIndex = index;
    ShowArrows(leftButton, rightButton, index, count);
    if (screenModequalityDisplayText) screenModequalityDisplayText->text = ScreenModeName(mode);
}

void VideoSettingsManager::ScreenModeToggleLeft() {
    if (supportedScreenModes.empty()) return;
    // At the left end index 0 is applied again; the arrows do not wrap round.
    ApplyScreenModeSettings(currentScreenModeIndex > 0 ? currentScreenModeIndex - 1 : 0, true);
}

void VideoSettingsManager::ScreenModeToggleRight() {
    int last = static_cast<int>(supportedScreenModes.size()) - 1;
    // An empty list gives last = -1, which must not reach the assert in ApplyScreenModeSettings.
    if (last < 0) return;
    ApplyScreenModeSettings(currentScreenModeIndex < last ? currentScreenModeIndex + 1 : last, true);
}

int VideoSettingsManager::DisplayRefreshRate() const {
    const engine::RefreshRate& rate = app().screen().currentResolution.refreshRateRatio;
    // Integer division drops the fraction: 60000/1001 gives 59. A zero denominator gives 0 instead
    // of a division by zero.
    return rate.denominator == 0 ? 0 : static_cast<int>(rate.numerator / rate.denominator);
}

void VideoSettingsManager::LoadRefreshRate() {
    // The first entry is read from the display at each load, so a stored index 0 stands for the
    // current display's rate, not a fixed number.
    fpsRates = {DisplayRefreshRate(), -1};
    const auto& pref = LocalPreferences::FPS_KEY;
    ApplyRefreshRateSettings(StoredSettingRules::Index(LocalPreferences::Get(pref),
                                                       static_cast<int>(fpsRates.size()), pref.defaultValue),
                             false);
}

void VideoSettingsManager::ApplyRefreshRateSettings(int index, bool save) {
    int count = static_cast<int>(fpsRates.size());
    ENGINE_ASSERT(index >= 0 && index < count, "frame-rate index outside the list");
    app().application().targetFrameRate = fpsRates[static_cast<size_t>(index)];
    if (save) LocalPreferences::Set(LocalPreferences::FPS_KEY, index);
    currentFpxIndex = index;
    ShowArrows(fpsLeftButton, fpsRightButton, index, count);
    if (!fps_display_text) return;
    if (index == 1) fps_display_text->text = kUncappedLabel;
    if (index == 0) fps_display_text->text = std::to_string(DisplayRefreshRate()) + "Hz";
}

void VideoSettingsManager::FPSToggleLeft() {
    // With only two entries, left can only mean index 0 and right only index 1, so no stepping is
    // needed.
    ApplyRefreshRateSettings(0, true);
}

void VideoSettingsManager::FPSToggleRight() {
    ApplyRefreshRateSettings(1, true);
}

void VideoSettingsManager::LoadVsync() {
    ApplyVsyncSettings(LocalPreferences::Get(LocalPreferences::VSYNC_KEY), false);
    if (vsyncToggle) {
        // Removing this object's listener first keeps a repeated load from storing each change
        // twice.
        vsyncToggle->onValueChanged.RemoveAll(this);
        vsyncToggle->onValueChanged.Add(this, [this](bool value) { OnVsyncToggleChanged(value); });
    }
}

void VideoSettingsManager::ApplyVsyncSettings(bool value, bool save) {
    app().quality().vSyncCount = value ? 1 : 0;
    if (save) LocalPreferences::Set(LocalPreferences::VSYNC_KEY, value);
    // Setting the toggle silently keeps it from calling OnVsyncToggleChanged, which would come
    // back here and store a value that was only being loaded.
    if (vsyncToggle) vsyncToggle->SetIsOnWithoutNotify(value);
}

void VideoSettingsManager::OnVsyncToggleChanged(bool value) {
    ApplyVsyncSettings(value, true);
}
