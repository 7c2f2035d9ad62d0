/*
 * Checks that settings survive a restart and that loading copes with an empty or unsuitable
 * preference store. One table pairs a change made through a control with the stored value and a
 * check of the applied state; that check runs once after the change and again in a second client
 * on the same folder. A fresh install is then checked for its defaults and for which keys loading
 * writes. A second table plants values that don't fit before the first frame and expects the
 * defaults. Both tables use a new folder per row, so the rows don't affect each other.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/PlanarReflectionSettings.h"
#include "engine/render/RenderFeature.h"
#include "game/app/Utils.h"
#include "tests/settings/SettingsFixture.h"

namespace settingstest {
namespace {

// One setting changed through its control: what is stored, and what the render, audio, window and
// input model shows both right after the change and after the next start of the game.
struct SettingCase {
    const char* name;
    // Runs in the first client only; the second one has to reach the same state from the stored
    // value.
    std::function<void(SettingsClient&)> change;
    const char* key;
    // Held as a float so that one field serves both integer and float settings. The values used
    // are small whole numbers, which a float holds exactly, so comparing with == is sound.
    float stored;
    // Runs against both clients, so it may rely only on state that a load restores, not on
    // anything the change left behind, such as an open tab.
    std::function<void(SettingsClient&)> expectApplied;
};

// Opens the settings screen on a tab, so that its arrow buttons take clicks.
void OpenTab(SettingsClient& client, void (SettingsManager::*open)()) {
    // The panel is shown before the tab is opened, since a button inside a hidden panel would not
    // take the click.
    client.settings->settingsPanel->ForceShow();
    (client.settings->*open)();
}
void Graphics(SettingsClient& client) {
    OpenTab(client, &SettingsManager::OpenGraphicsContent);
}
void Video(SettingsClient& client) {
    OpenTab(client, &SettingsManager::OpenVideoContent);
}

// A row proves something only if its change leaves the default. Quality goes from 1 to 2, for
// example, the field of view from 60 to 75 and the music volume from -10 to -30; a row that set
// the default again would pass even if nothing were stored.
std::vector<SettingCase> Cases() {
    using C = SettingsClient;
    return {
        {"quality",
         [](C& c) {
             Graphics(c);
             // One click moves from the default level 1 to level 2, so the expected values depend
             // on that starting point.
             c.graphics->rightButton->Click();
         },
         GraphicsSettingsManager::OVERALL_QUALITY_KEY, 2,
         [](C& c) {
             EXPECT_EQ(c.app.quality().GetQualityLevel(), 2);
             EXPECT_EQ(c.app.quality().renderPipeline, "HighFidelityPipeline");
             EXPECT_EQ(c.graphics->qualityDisplayText->text, "HIGH FIDELITY");
         }},
        {"shadows", [](C& c) { c.graphics->shadowToggle->SetIsOn(false); },
         GraphicsSettingsManager::SHADOW_KEY, 0, [](C& c) { EXPECT_FALSE(c.camera->renderShadows); }},
        {"grass", [](C& c) { c.graphics->grassToggle->SetIsOn(true); }, GraphicsSettingsManager::GRASS_KEY, 1,
         [](C& c) { EXPECT_TRUE(c.grass->activeSelf()); }},
        {"water quality",
         [](C& c) {
             Graphics(c);
             c.graphics->waterQualityRightButton->Click();
         },
         GraphicsSettingsManager::WATER_QUALITY_KEY, 1,
         [](C& c) {
             EXPECT_EQ(c.graphics->currentWaterQualityIndex, 1);
             EXPECT_EQ(c.graphics->waterQualityDisplayText->text, "REALISTIC");
         }},
        {"water reflection", [](C& c) { c.graphics->waterReflectionToggle->SetIsOn(true); },
         GraphicsSettingsManager::WATER_REFLECTION_KEY, 1,
         [](C& c) { EXPECT_EQ(engine::PlanarReflectionSettings::Of(c.app).reflectLayers, ~0); }},
        {"ambient occlusion", [](C& c) { c.graphics->ambientOcclusionToggle->SetIsOn(true); },
         GraphicsSettingsManager::AMBIENT_OCCLUSION_KEY, 1,
         [](C& c) { EXPECT_TRUE(engine::RenderFeatures::Of(c.app).Find("SSAO Medium")->isActive()); }},
        {"field of view", [](C& c) { c.graphics->fov_slider->SetValue(75); },
         GraphicsSettingsManager::FOV_KEY, 75,
         [](C& c) {
             EXPECT_EQ(GraphicsSettingsManager::current_fov(), 75);
             EXPECT_EQ(c.graphics->fov_text->text, "75");
         }},
        {"post effects", [](C& c) { c.graphics->postProcessToggle->SetIsOn(true); },
         GraphicsSettingsManager::POST_EFFECTS_KEY, 1,
         [](C& c) {
             // Both switches are checked because the effects need the volume enabled and the
             // camera set to render post-processing.
             EXPECT_TRUE(c.volume()->enabled());
             EXPECT_TRUE(c.camera->renderPostProcessing);
         }},
        {"bloom", [](C& c) { c.graphics->bloomToggle->SetIsOn(true); }, GraphicsSettingsManager::BLOOM_KEY, 1,
         [](C& c) { EXPECT_TRUE(c.volume()->profile.bloom.active); }},
        {"lens flare", [](C& c) { c.graphics->lensFlareToggle->SetIsOn(true); },
         GraphicsSettingsManager::LENS_FALRE_KEY, 1,
         [](C& c) {
             EXPECT_TRUE(c.flare->enabled());
             // At the default level 1 the depth texture follows the flare choice, so it has to
             // come on together with the flare.
             EXPECT_TRUE(c.camera->requiresDepthTexture);
         }},
        {"motion blur", [](C& c) { c.graphics->motionBlurToggle->SetIsOn(true); },
         GraphicsSettingsManager::MOTION_BLUR_KEY, 1,
         [](C& c) { EXPECT_TRUE(c.volume()->profile.motionBlur.active); }},
        {"music volume", [](C& c) { c.audio->music_slider->SetValue(-30); },
         AudioSettingsManager::MUSIC_VOLUME_KEY, -30, [](C& c) { EXPECT_EQ(c.Mixer("MusicVolume"), -30); }},
        {"effects volume", [](C& c) { c.audio->sfx_slider->SetValue(-5); },
         AudioSettingsManager::SFX_VOLUME_KEY, -5, [](C& c) { EXPECT_EQ(c.Mixer("SFXVolume"), -5); }},
        {"screen mode",
         [](C& c) {
             Video(c);
             c.video->rightButton->Click();
         },
         VideoSettingsManager::SCREEN_MODE_KEY, 1,
         [](C& c) {
             EXPECT_EQ(c.app.screen().fullScreenMode(), engine::FullScreenMode::Windowed);
             EXPECT_EQ(c.video->screenModequalityDisplayText->text, "Windowed");
         }},
        {"frame-rate cap",
         [](C& c) {
             Video(c);
             // What is stored is the position in the list, not the rate: one click moves from 0
             // (60 frames a second) to 1, which applies a target of -1 and is shown as "Infinite".
             c.video->fpsRightButton->Click();
         },
         VideoSettingsManager::FPS_KEY, 1,
         [](C& c) {
             EXPECT_EQ(c.app.application().targetFrameRate, -1);
             EXPECT_EQ(c.video->fps_display_text->text, "Infinite");
         }},
        {"vertical sync", [](C& c) { c.video->vsyncToggle->SetIsOn(false); }, VideoSettingsManager::VSYNC_KEY,
         0, [](C& c) { EXPECT_EQ(c.app.quality().vSyncCount, 0); }},
        {"jump key",
         [](C& c) {
             // This only starts the listening; the Press after it supplies the key, and the
             // binding is stored then.
             c.keys->SetJumpKey();
             c.Press({engine::KeyCode::K});
         },
         KeyboardControlsHandler::JUMP_KEY, static_cast<float>(engine::KeyCode::K),
         [](C& c) {
             EXPECT_EQ(Utils::jumpKeyCode(), engine::KeyCode::K);
             EXPECT_EQ(c.keys->jumpKeyUIText->text, "K");
             // The key is shown in two places, and both labels have to follow the binding.
             EXPECT_EQ(c.keys->jumpKeyUIGuideText->text, "K");
         }},
    };
}

float Stored(SettingsClient& client, const char* key) {
    // Volumes and the field of view are floats, everything else integers.
    std::string name = key;
    // The getter has to match the type the setting was stored with. A new float setting needs its
    // key added here, or it would be read as an integer.
    if (name == "fov_value" || name == "music_volume" || name == "sfx_volume") return client.Float(key);
    return static_cast<float>(client.Int(key));
}

TEST_F(SettingsFixture, EverySettingIsAppliedStoredAndRestoredOnTheNextStart) {
    for (const SettingCase& setting : Cases()) {
        SCOPED_TRACE(setting.name);
        testsupport::TempDir install;
        {
            // The inner block destroys the first client before the next one opens the same folder,
            // so the two share nothing but what was stored.
            SettingsClient first(install.path(), {});
            first.Step();
            setting.change(first);
            // A further frame runs before the checks, so a change that per-frame code would undo
            // doesn't pass.
            first.Step();
            EXPECT_EQ(Stored(first, setting.key), setting.stored);
            setting.expectApplied(first);
        }
        // This client starts in full screen again. In the screen mode row the stored 1 must win
        // over that and bring back the window, and the second frame below shows that it stays.
        SettingsClient next(install.path(), {});
        next.Step(2);
        // The stored value is compared again because a load that wrote its default back would lose
        // the player's choice.
        EXPECT_EQ(Stored(next, setting.key), setting.stored);
        setting.expectApplied(next);
    }
}

TEST_F(SettingsFixture, AFreshInstallAppliesTheDefaultsAndWritesOnlyTheKeysItMust) {
    auto client = Started();
    // These are the defaults that apply with nothing stored; the fallbacks in the next test lead
    // to the same numbers.
    EXPECT_EQ(client->Mixer("MusicVolume"), -10);
    EXPECT_EQ(client->Mixer("SFXVolume"), 0);
    EXPECT_EQ(client->app.quality().GetQualityLevel(), 1);
    EXPECT_TRUE(client->camera->renderShadows);
    EXPECT_FALSE(client->grass->activeSelf());
    EXPECT_EQ(GraphicsSettingsManager::current_fov(), 60);
    EXPECT_FALSE(client->volume()->enabled());
    EXPECT_EQ(client->app.application().targetFrameRate, 60);
    EXPECT_EQ(client->app.quality().vSyncCount, 1);
    EXPECT_EQ(Utils::attackKeyCode(), engine::KeyCode::Mouse0);

    // The quality level and water quality are written at every load, the key bindings at every
    // apply; started full screen, the watch stores the full-screen window in the first frame.
    EXPECT_EQ(client->Int(GraphicsSettingsManager::OVERALL_QUALITY_KEY), 1);
    EXPECT_EQ(client->Int(GraphicsSettingsManager::WATER_QUALITY_KEY), 0);
    EXPECT_EQ(client->Int(VideoSettingsManager::SCREEN_MODE_KEY), 0);
    // 101 is the integer value of KeyCode::E, the default ready key.
    EXPECT_EQ(client->Int(KeyboardControlsHandler::READY_KEY), 101);
    // These settings are applied from their defaults without being stored. Has is used because
    // reading with a default can't tell a missing key from one that holds that value.
    for (const char* untouched : {GraphicsSettingsManager::SHADOW_KEY, GraphicsSettingsManager::FOV_KEY,
                                  AudioSettingsManager::MUSIC_VOLUME_KEY, VideoSettingsManager::FPS_KEY,
                                  VideoSettingsManager::VSYNC_KEY, ControlsGuide::GUIDE_KEY})
        EXPECT_FALSE(client->Has(untouched)) << untouched;
}

// A hand-edited or carried-over preference file: each value that does not fit this device falls
// back to the setting's default instead of indexing past a list.
TEST_F(SettingsFixture, StoredValuesThatDoNotFitFallBackToTheirDefaults) {
    struct BadValue {
        const char* name;
        // The rows pass generic lambdas, whose parameter becomes engine::PlayerPrefs& through this
        // signature.
        std::function<void(engine::PlayerPrefs&)> store;
        std::function<void(SettingsClient&)> expect;
    };
    // A value out of range gives the default, not the nearest limit: a field of view of 500
    // becomes 60, and a music volume of 1e9 becomes -10. The not-a-number row is separate because
    // each ordered comparison with NaN is false, so a test for "below the minimum or above the
    // maximum" would let it through. The key names must match those the managers read, or the
    // planted value would have no effect.
    const std::vector<BadValue> cases = {
        {"quality past the levels", [](auto& p) { p.SetInt("overall_quality_value", 7); },
         [](SettingsClient& c) {
             EXPECT_EQ(c.app.quality().GetQualityLevel(), 1);
             // The level in use is written back at load, so the unsuitable 7 is also replaced in
             // the store.
             EXPECT_EQ(c.Int("overall_quality_value"), 1);
         }},
        {"negative quality", [](auto& p) { p.SetInt("overall_quality_value", -3); },
         [](SettingsClient& c) { EXPECT_EQ(c.graphics->currentQualityIndex, 1); }},
        {"water quality", [](auto& p) { p.SetInt("water_quality_value", 5); },
         [](SettingsClient& c) {
             EXPECT_EQ(c.graphics->currentWaterQualityIndex, 0);
             EXPECT_EQ(c.graphics->waterQualityDisplayText->text, "NORMAL");
         }},
        {"screen mode past the list", [](auto& p) { p.SetInt("screen_mode_value", 9); },
         [](SettingsClient& c) {
             EXPECT_EQ(c.app.screen().fullScreenMode(), engine::FullScreenMode::FullScreenWindow);
         }},
        {"frame-rate index", [](auto& p) { p.SetInt("fps_value", 4); },
         [](SettingsClient& c) {
             // Index 4 is past the end of the list, so the first entry applies, and the label has
             // to agree with the rate in force.
             EXPECT_EQ(c.app.application().targetFrameRate, 60);
             EXPECT_EQ(c.video->fps_display_text->text, "60Hz");
         }},
        {"music beyond its slider", [](auto& p) { p.SetFloat("music_volume", 1e9f); },
         [](SettingsClient& c) { EXPECT_EQ(c.Mixer("MusicVolume"), -10); }},
        {"effects not a number", [](auto& p) { p.SetFloat("sfx_volume", std::nanf("")); },
         [](SettingsClient& c) { EXPECT_EQ(c.Mixer("SFXVolume"), 0); }},
        {"field of view beyond its slider", [](auto& p) { p.SetFloat("fov_value", 500); },
         [](SettingsClient&) { EXPECT_EQ(GraphicsSettingsManager::current_fov(), 60); }},
        {"unknown key code", [](auto& p) { p.SetInt("jump_key", 9999); },
         [](SettingsClient& c) {
             EXPECT_EQ(Utils::jumpKeyCode(), engine::KeyCode::Space);
             // The repaired binding is stored as well: 9999 gives way to 32, the integer value of
             // KeyCode::Space.
             EXPECT_EQ(c.Int("jump_key"), 32);
         }},
        {"Escape as a binding", [](auto& p) { p.SetInt("ready_key", 27); },
         [](SettingsClient&) { EXPECT_EQ(Utils::readyKeyCode(), engine::KeyCode::E); }},
    };
    for (const BadValue& bad : cases) {
        SCOPED_TRACE(bad.name);
        testsupport::TempDir install;
        SettingsClient client(install.path(), {});
        // The value goes in after the client is built but before its first frame, which is when
        // the settings are loaded.
        bad.store(client.app.prefs());
        client.Step();
        bad.expect(client);
    }
}

}  // namespace
}  // namespace settingstest
