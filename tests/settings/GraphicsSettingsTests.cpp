/*
 * Applies graphics settings on a stepped client and reads the effect back from the camera, the
 * grass settings, the render features, the post-processing volume and the stored preferences. Four
 * tests start from a client whose first frame has already loaded the settings; the other two hold
 * that frame back to plant preferences or capture the log. The quality levels used are 0, 1 (the
 * default, shown as BALANCED) and 2 (high fidelity). Some choices affect each other, so the order
 * of calls within a test is part of what it checks.
 */
#include <vector>

#include "engine/log/Log.h"
#include "engine/render/RenderFeature.h"
#include "game/app/Utils.h"
#include "tests/settings/SettingsFixture.h"

namespace settingstest {
namespace {

bool FeatureOn(SettingsClient& client, const char* name) {
    // The result of Find is dereferenced directly, so the name has to be that of a registered
    // feature.
    return engine::RenderFeatures::Of(client.app).Find(name)->isActive();
}

TEST_F(SettingsFixture, TheHighFidelityLevelKeepsTheDepthTextureAndCastsGrassShadows) {
    auto client = Started();
    GraphicsSettingsManager& graphics = *client->graphics;
    EXPECT_FALSE(client->camera->requiresDepthTexture);
    EXPECT_FALSE(client->grassSettings->castShadow);

    graphics.ApplyQualitySettings(2, true);
    EXPECT_TRUE(client->camera->requiresDepthTexture);
    EXPECT_TRUE(client->grassSettings->castShadow);
    // Lens flare off does not take the depth texture from the high-fidelity level.
    graphics.ApplyLensFlareSettings(false, true);
    EXPECT_TRUE(client->camera->requiresDepthTexture);
    // Level 2 is the last one, so there is nothing further right to step to and the arrow is
    // hidden.
    EXPECT_FALSE(graphics.rightButton->gameObject().activeSelf());

    // Leaving it: the depth texture follows the stored lens-flare choice.
    graphics.ApplyLensFlareSettings(true, true);
    graphics.ApplyQualitySettings(0, true);
    EXPECT_TRUE(client->camera->requiresDepthTexture);
    EXPECT_FALSE(client->grassSettings->castShadow);
    graphics.ApplyLensFlareSettings(false, true);
    graphics.ApplyQualitySettings(1, true);
    EXPECT_FALSE(client->camera->requiresDepthTexture);
    EXPECT_EQ(graphics.qualityDisplayText->text, "BALANCED");
}

TEST_F(SettingsFixture, TheAmbientOcclusionChoiceMovesWithTheQualityLevel) {
    auto client = Started();
    // The client is at level 1 here, which is why the choice lands on the Medium feature. Moving
    // to level 2 has to switch that one off as well as the High one on, or two variants would run
    // together.
    client->graphics->ambientOcclusionToggle->SetIsOn(true);
    EXPECT_TRUE(FeatureOn(*client, "SSAO Medium"));
    client->graphics->ApplyQualitySettings(2, true);
    EXPECT_FALSE(FeatureOn(*client, "SSAO Medium"));
    EXPECT_TRUE(FeatureOn(*client, "SSAO High"));
    EXPECT_FALSE(FeatureOn(*client, "SSAO Low"));
}

TEST_F(SettingsFixture, WaterQualityStepsOnlyBetweenItsTwoValues) {
    auto client = Started();
    GraphicsSettingsManager& graphics = *client->graphics;
    std::vector<int> raised;
    graphics.onWaterQualityChanged.Add([&](int quality) { raised.push_back(quality); });
    // The index starts at 0. Left stays at 0, right goes to 1, right again stays at 1 and left
    // returns to 0, giving 0, 1, 1, 0: the event is raised even when a step at either end changes
    // nothing. The reflection block is hidden at 1 and shown at 0.
    graphics.WaterQualityToggleLeft();
    graphics.WaterQualityToggleRight();
    EXPECT_FALSE(graphics.waterReflectionBlockUI->activeSelf());
    graphics.WaterQualityToggleRight();
    graphics.WaterQualityToggleLeft();
    EXPECT_EQ(raised, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_TRUE(graphics.waterReflectionBlockUI->activeSelf());
    EXPECT_FALSE(graphics.waterQualityLeftButton->gameObject().activeSelf());
}

TEST_F(SettingsFixture, WithPostEffectsOffTheEffectsAreCoveredButKeepTheirStoredChoices) {
    // Start is used instead of Started because the preferences must be in place before the first
    // frame loads them.
    auto client = Start();
    client->app.prefs().SetInt(GraphicsSettingsManager::BLOOM_KEY, 2);  // any non-zero value is on
    client->app.prefs().SetInt(GraphicsSettingsManager::MOTION_BLUR_KEY, 1);
    client->Step();
    engine::PostProcessVolume& volume = *client->volume();
    EXPECT_FALSE(volume.enabled());
    EXPECT_TRUE(volume.profile.bloom.active);
    EXPECT_TRUE(volume.profile.motionBlur.active);
    EXPECT_TRUE(client->graphics->bloomToggle->isOn());
    for (auto& cover : client->graphics->blockedUIs) EXPECT_TRUE(cover->activeSelf());

    client->graphics->postProcessToggle->SetIsOn(true);
    EXPECT_TRUE(volume.enabled());
    for (auto& cover : client->graphics->blockedUIs) EXPECT_FALSE(cover->activeSelf());
    // The reload rebinds each effect's toggle once, not once per reload.
    client->graphics->bloomToggle->SetIsOn(false);
    EXPECT_EQ(client->graphics->bloomToggle->onValueChanged.Count(), 1u);
    EXPECT_EQ(client->Int(GraphicsSettingsManager::BLOOM_KEY), 0);
}

TEST_F(SettingsFixture, ACameraWithoutAVolumeLeavesThePostEffectsUnloaded) {
    auto client = Start({.withPostProcessVolume = false});
    Utils::enableDebugLogs() = true;
    // The capture has to exist before the first step, since the message is logged while the
    // components start.
    engine::LogCapture log(client->app.log());
    client->Step();
    EXPECT_TRUE(log.Contains("Post Process is null!"));
    for (auto* toggle : {&client->graphics->postProcessToggle, &client->graphics->bloomToggle,
                         &client->graphics->lensFlareToggle, &client->graphics->motionBlurToggle})
        EXPECT_TRUE((*toggle)->onValueChanged.Empty());
    // The shadow toggle needs no volume, so its single listener shows that the rest of the load
    // still went through.
    EXPECT_TRUE(client->graphics->shadowToggle->onValueChanged.Count() == 1);
}

TEST_F(SettingsFixture, AResetDeletesTheGraphicsKeysAndRaisesTheDefaults) {
    auto client = Started({.platform = engine::RuntimePlatform::Android});
    GraphicsSettingsManager& graphics = *client->graphics;
    EXPECT_EQ(GraphicsSettingsManager::current_fov(), 65);  // phones default to a wider view
    graphics.fov_slider->SetValue(80);
    graphics.shadowToggle->SetIsOn(false);
    graphics.ApplyQualitySettings(0, true);
    graphics.WaterQualityToggleRight();

    std::vector<float> fovs;
    std::vector<int> waters;
    graphics.onFovChanged.Add([&](float fov) { fovs.push_back(fov); });
    graphics.onWaterQualityChanged.Add([&](int quality) { waters.push_back(quality); });
    graphics.ResetToDefault();

    // The listeners were added after the changes above, so these lists hold just what the reset
    // raised. Each braced list has one element, so a second event would fail the check as surely
    // as a wrong value.
    EXPECT_EQ(fovs, std::vector<float>{65});
    EXPECT_EQ(waters, std::vector<int>{0});
    EXPECT_TRUE(client->camera->renderShadows);
    EXPECT_EQ(client->app.quality().GetQualityLevel(), 1);
    // Only the two keys every load writes are back.
    for (const char* key : LocalPreferences::GRAPHICS_KEYS) {
        // The comparison goes through std::string because == on two C strings would compare
        // addresses, not text.
        bool rewritten = std::string(key) == GraphicsSettingsManager::OVERALL_QUALITY_KEY ||
                         std::string(key) == GraphicsSettingsManager::WATER_QUALITY_KEY;
        EXPECT_EQ(client->Has(key), rewritten) << key;
    }
}

}  // namespace
}  // namespace settingstest
