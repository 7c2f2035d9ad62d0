/*
 * Drives the settings screen through client Apps: switching tabs, applying stored choices when the
 * menu scene loads, showing the key hints of the platform, and replacing stored values that cannot
 * be used. The App-based tests pick a platform and any stored preferences first, then step frames
 * so that the components react, and only then check the visible state. The last test needs no App,
 * because it calls the stored-value rules directly with plain numbers.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "content/Content.h"
#include "engine/SceneManager.h"
#include "engine/ui/ScrollRect.h"
#include "game/app/Utils.h"
#include "game/app/ui/View.h"
#include "game/settings/KeyIcons.h"
#include "game/settings/MobileControlsHandler.h"
#include "game/settings/StoredSettingRules.h"
#include "tests/settings/SettingsFixture.h"

namespace settingstest {
namespace {

TEST_F(SettingsFixture, TabsShowOneContentAtATimeAndTheAudioTabFirst) {
    auto client = Started();
    SettingsManager& settings = *client->settings;
    EXPECT_TRUE(settings.audioContent->gameObject().activeSelf());
    // The button of the open tab is the one that cannot be clicked; opening another tab must pass
    // that state on, as the checks after OpenControlsContent show.
    EXPECT_FALSE(settings.audioButton->interactable);
    EXPECT_TRUE(settings.videoButton->gameObject().activeSelf());

    settings.OpenControlsContent();
    EXPECT_FALSE(settings.audioContent->gameObject().activeSelf());
    EXPECT_TRUE(settings.controlsContent->gameObject().activeSelf());
    // The scroll area has to be pointed at the newly shown tab, or scrolling would still move the
    // hidden one.
    EXPECT_EQ(settings.scrollRect->content.Get(), settings.controlsContent.Get());
    EXPECT_TRUE(settings.audioButton->interactable);
    EXPECT_FALSE(settings.controlsButton->interactable);
    EXPECT_FALSE(settings.mobileControlsPanel->isOpen());
}

TEST_F(SettingsFixture, OnTouchDevicesTheControlsTabOpensTheLayoutEditorOverTheOpenTab) {
    auto client = Started({.platform = engine::RuntimePlatform::Android});
    SettingsManager& settings = *client->settings;
    EXPECT_FALSE(settings.videoButton->gameObject().activeSelf());
    settings.OpenControlsContent();
    client->Step();
    EXPECT_TRUE(settings.mobileControlsPanel->isOpen());
    EXPECT_NE(MobileControlsHandler::Instance().Get(), nullptr) << "the layout editor runs inside the panel";
    // The editor lies over the open tab instead of replacing it, so the audio tab stays active and
    // the ordinary controls tab stays hidden.
    EXPECT_TRUE(settings.audioContent->gameObject().activeSelf());
    EXPECT_FALSE(settings.controlsContent->gameObject().activeSelf());
}

// The menu as the client builds it: the stored choices take effect when the scene starts, before
// the settings screen was ever opened, and the main menu opens the screen.
TEST_F(SettingsFixture, TheMenuAppliesTheStoredChoicesAndOpensTheScreen) {
    engine::App app(engine::AppOptions{.name = "client", .dataDir = dir.path()});
    engine::App::Scope scope(app);
    app.application().platform = engine::RuntimePlatform::LinuxPlayer;
    // The choices are written before LoadScene, since the test is about start-up reading them.
    app.prefs().SetFloat(AudioSettingsManager::MUSIC_VOLUME_KEY, -20);
    app.prefs().SetInt(GraphicsSettingsManager::OVERALL_QUALITY_KEY, 2);
    app.prefs().SetInt(GraphicsSettingsManager::POST_EFFECTS_KEY, 1);
    content::RegisterContent(app);
    app.sceneManager().LoadScene(Utils::MENU_SCENE);
    app.Step(0.02f);
    app.Step(0.02f);

    float music = 0;
    ASSERT_TRUE(engine::AudioMixer::Of(app).GetFloat(AudioSettingsManager::MUSIC_PARAM_KEY, music));
    EXPECT_EQ(music, -20);
    // The stored quality 2 has to arrive as this named level.
    EXPECT_EQ(app.quality().currentLevelName(), "High Fidelity");
    engine::Camera* camera = engine::Camera::main(app);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->gameObject().GetComponent<engine::PostProcessVolume>(), nullptr);
    EXPECT_TRUE(camera->gameObject().GetComponent<engine::PostProcessVolume>()->enabled());

    SettingsManager* settings = SettingsManager::Instance().Get();
    ASSERT_NE(settings, nullptr);
    // The panel is still closed after the checks above, which proves that applying the choices
    // does not depend on opening it.
    EXPECT_FALSE(settings->settingsPanel->isOpen());
    engine::GameObject* canvas = app.Find("MenuCanvas");
    ASSERT_NE(canvas, nullptr);
    engine::Transform* open = canvas->transform().Find("MainMenu/Content/SettingsButton");
    ASSERT_NE(open, nullptr);
    open->gameObject().GetComponent<engine::Button>()->Click();
    EXPECT_TRUE(settings->settingsPanel->isOpen());
}

TEST_F(SettingsFixture, KeyIconsShowTheHintsOfTheDevice) {
    for (auto platform : {engine::RuntimePlatform::WindowsPlayer, engine::RuntimePlatform::Android}) {
        // Each platform gets its own data folder, so nothing stored in the first pass can reach
        // the second.
        testsupport::TempDir install;
        SettingsClient client(install.path(), {.platform = platform});
        engine::GameObject& keyHint = client.app.CreateGameObject("KeyHint");
        engine::GameObject& touchHint = client.app.CreateGameObject("TouchHint");
        // Both hints start hidden, so a hint found active later was switched on by KeyIcons.
        keyHint.SetActive(false);
        touchHint.SetActive(false);
        auto& icons = client.app.CreateGameObject("Icons").AddComponent<KeyIcons>();
        icons.keys.emplace_back(keyHint);
        icons.mobKeys.emplace_back(touchHint);
        client.Step();
        bool touch = platform == engine::RuntimePlatform::Android;
        EXPECT_EQ(keyHint.activeSelf(), !touch);
        EXPECT_EQ(touchHint.activeSelf(), touch);
    }
}

TEST(StoredSettingRules, IndicesVolumesAndKeyCodesThatDoNotFitGiveWayToTheFallback) {
    struct IndexCase {
        int stored, count, fallback, expected;
    };
    // A stored index is kept only inside 0..count-1: 3 of 3 is one past the end and gives the
    // fallback 1. For 5 of 1 the fallback 1 does not fit either, so the result is 0, and an empty
    // list gives -1.
    for (const IndexCase& c :
         std::vector<IndexCase>{{1, 3, 0, 1},
                                {3, 3, 1, 1},
                                {-1, 2, 0, 0},
                                {5, 1, 1, 0},  // the default itself is past a one-level list
                                {0, 0, 0, -1}})
        EXPECT_EQ(StoredSettingRules::Index(c.stored, c.count, c.fallback), c.expected)
            << c.stored << " of " << c.count;

    const float inf = std::numeric_limits<float>::infinity();
    // The bounds belong to the range, so -80 is kept. A value outside is not clamped to the
    // nearest bound: 0.5 gives the fallback -10, not 0.
    EXPECT_EQ(StoredSettingRules::InRange(-80, -80, 0, -10), -80);
    EXPECT_EQ(StoredSettingRules::InRange(0.5f, -80, 0, -10), -10);
    EXPECT_EQ(StoredSettingRules::InRange(-inf, -80, 0, -10), -10);
    // NaN compares false with both bounds, so a rule that only rejected values below or above them
    // would let it through.
    EXPECT_EQ(StoredSettingRules::InRange(std::nanf(""), -80, 0, -10), -10);

    using engine::KeyCode;
    EXPECT_EQ(StoredSettingRules::BindableKey(323, KeyCode::Space), KeyCode::Mouse0);
    for (int bad : {0, 27, 1000, -5, 200})
        EXPECT_EQ(StoredSettingRules::BindableKey(bad, KeyCode::Space), KeyCode::Space) << bad;
}

}  // namespace
}  // namespace settingstest
