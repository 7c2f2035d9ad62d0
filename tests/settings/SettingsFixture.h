/*
 * Builds a complete in-process client for the settings tests: an app with a scene camera, a grass
 * object and the settings screen, plus direct pointers to its managers. The constructor prepares
 * everything but runs no frame, so a test can store preferences before the first Step starts the
 * components that load them. From there tests act on the managers or the input, advance time with
 * the step helpers and read back stored or applied values. The fixture supplies the data folder,
 * and clients created from it one after another act as successive starts of one install.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/QualityLevels.h"
#include "content/settings/SettingsScreen.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioMixer.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/PostProcessVolume.h"
#include "game/grass/SO_GrassSettings.h"
#include "game/settings/AudioSettingsManager.h"
#include "game/settings/ControlsGuide.h"
#include "game/settings/GraphicsSettingsManager.h"
#include "game/settings/KeyboardControlsHandler.h"
#include "game/settings/SettingsManager.h"
#include "game/settings/VideoSettingsManager.h"
#include "tests/support/TempDir.h"

namespace settingstest {

// One client App on a device of the given platform, with the settings screen built as the menu
// builds it, over a scene camera (with a post-processing volume and a lens flare) and a grass
// object. Several clients may share one data folder: each is the next start of the same install.
struct SettingsClient {
    engine::App app;
    // Declared straight after app because it is built from it; members are destroyed in reverse
    // order, so the scope ends before the app does.
    engine::App::Scope scope{app};
    // The raw pointers from here on refer to objects living in app. They own nothing and must not
    // be used after the client is gone.
    engine::Camera* camera = nullptr;
    engine::LensFlare* flare = nullptr;
    engine::GameObject* grass = nullptr;
    // Shared with the graphics manager, so a test can see changes the manager makes to it.
    std::shared_ptr<SO_GrassSettings> grassSettings = std::make_shared<SO_GrassSettings>();
    SettingsManager* settings = nullptr;
    GraphicsSettingsManager* graphics = nullptr;
    AudioSettingsManager* audio = nullptr;
    VideoSettingsManager* video = nullptr;
    KeyboardControlsHandler* keys = nullptr;
    ControlsGuide* guide = nullptr;

    struct Options {
        engine::RuntimePlatform platform = engine::RuntimePlatform::LinuxPlayer;
        bool startFullScreen = true;
        engine::RefreshRate refreshRate{60, 1};
        bool withPostProcessVolume = true;
    };

    SettingsClient(const std::string& dataDir, Options options)
        : app(engine::AppOptions{.name = "client", .dataDir = dataDir}) {
        // The device's platform, screen and quality names are set before the screen is built and
        // before any frame runs, so components find them in place when they start.
        app.application().platform = options.platform;
        app.screen().width = 1920;
        app.screen().height = 1080;
        app.screen().currentResolution.refreshRateRatio = options.refreshRate;
        app.screen().SetFullScreenMode(options.startFullScreen ? engine::FullScreenMode::FullScreenWindow
                                                               : engine::FullScreenMode::Windowed);
        app.quality().SetNames(
            {std::begin(content::kQualityLevelNames), std::end(content::kQualityLevelNames)});

        engine::GameObject& cameraObject = app.CreateGameObject("Main Camera");
        cameraObject.SetTag(engine::Camera::kMainCameraTag);
        camera = &cameraObject.AddComponent<engine::Camera>();
        if (options.withPostProcessVolume) cameraObject.AddComponent<engine::PostProcessVolume>();
        flare = &cameraObject.AddComponent<engine::LensFlare>();
        grass = &app.CreateGameObject("Grass");

        content::SettingsScreen screen =
            content::BuildSettingsScreen(app, content::ui::Canvas(app, "Canvas"));
        settings = &screen.settings;
        guide = &screen.guide;
        // The four other managers sit on the same game object as SettingsManager and are looked up
        // there; the guide comes from the screen itself.
        engine::GameObject& managers = settings->gameObject();
        graphics = managers.GetComponent<GraphicsSettingsManager>();
        audio = managers.GetComponent<AudioSettingsManager>();
        video = managers.GetComponent<VideoSettingsManager>();
        keys = managers.GetComponent<KeyboardControlsHandler>();
        // The screen builder receives just the app and a canvas, so the scene objects are
        // connected here, ahead of the first frame.
        graphics->lensFlare = engine::Ref<engine::LensFlare>(*flare);
        graphics->grassObject = engine::Ref<engine::GameObject>(*grass);
        graphics->grassSettings = grassSettings;
    }

    void Step(int frames = 1, float dt = 0.02f) {
        for (int i = 0; i < frames; ++i) app.Step(dt);
    }
    void StepFor(float seconds, float dt = 0.02f) {
        // The small margin absorbs float rounding: fifty additions of 0.02 may end slightly below
        // 1, and without the margin that would run a 51st frame. With zero seconds no frame runs.
        for (float t = 0; t < seconds - 1e-4f; t += dt) app.Step(dt);
    }
    // Holds the keys down for one frame, then releases them in the next.
    void Press(const std::vector<engine::KeyCode>& pressed) {
        for (engine::KeyCode key : pressed) app.input().SetKey(key, true);
        // The keys must be down during a step to be noticed, and the step after the release keeps
        // the next Press from looking like the same key still held. One Press therefore takes 0.04
        // s.
        app.Step(0.02f);
        for (engine::KeyCode key : pressed) app.input().SetKey(key, false);
        app.Step(0.02f);
    }
    // Looked up on each call; there is no volume to use when the client was made with
    // withPostProcessVolume false.
    engine::PostProcessVolume* volume() {
        return camera->gameObject().GetComponent<engine::PostProcessVolume>();
    }
    float Mixer(const char* parameter) {
        float value = 0;
        // A parameter the mixer doesn't know fails the test here, so the starting 0 can't pass for
        // a real volume.
        EXPECT_TRUE(engine::AudioMixer::Of(app).GetFloat(parameter, value));
        return value;
    }
    bool Has(const char* key) { return app.prefs().HasKey(key); }
    // The odd default makes a missing key stand out, where a default of 0 would look like a stored
    // 0.
    int Int(const char* key) { return app.prefs().GetInt(key, -12345); }
    float Float(const char* key) { return app.prefs().GetFloat(key, -12345); }
};

// A data folder for one install, and its clients one after another.
struct SettingsFixture : ::testing::Test {
    // Lives as long as the test, so it outlasts the clients a test body creates on it.
    testsupport::TempDir dir;

    std::unique_ptr<SettingsClient> Start(SettingsClient::Options options = {}) {
        return std::make_unique<SettingsClient>(dir.path(), options);
    }
    // Starts a client and runs its first frame (every screen component starts).
    std::unique_ptr<SettingsClient> Started(SettingsClient::Options options = {}) {
        auto client = Start(options);
        client->Step();
        return client;
    }
};

}  // namespace settingstest
