#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderFeature.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/settings/LocalPreferences.h"

struct SO_GrassSettings;
namespace engine {
struct PlanarReflectionSettings;
}

// The graphics tab: eleven per-device choices (quality level, shadows, grass, water quality, water
// reflection, ambient occlusion, field of view, post effects, bloom, lens flare, motion blur), each
// stored, applied to the render model and the scene's objects, and shown on its control. The field
// of view and the water quality are applied by the first-person camera and the water themselves,
// through onFovChanged / current_fov and onWaterQualityChanged. Every scene holding the component
// applies the stored choices when it starts.
//
// Apply operations set their control without notifying it, so a reset (which deletes the keys and
// loads the defaults) leaves the keys deleted except the two that every load writes: the quality
// level and the water quality.
class GraphicsSettingsManager : public engine::Behaviour {
public:
    static constexpr const char* OVERALL_QUALITY_KEY = LocalPreferences::OVERALL_QUALITY_KEY.key;
    static constexpr const char* SHADOW_KEY = LocalPreferences::SHADOW_KEY.key;
    static constexpr const char* GRASS_KEY = LocalPreferences::GRASS_KEY.key;
    static constexpr const char* WATER_QUALITY_KEY = LocalPreferences::WATER_QUALITY_KEY.key;
    static constexpr const char* WATER_REFLECTION_KEY = LocalPreferences::WATER_REFLECTION_KEY.key;
    static constexpr const char* AMBIENT_OCCLUSION_KEY = LocalPreferences::AMBIENT_OCCLUSION_KEY.key;
    static constexpr const char* FOV_KEY = LocalPreferences::FOV_KEY.key;
    static constexpr const char* POST_EFFECTS_KEY = LocalPreferences::POST_EFFECTS_KEY.key;
    static constexpr const char* BLOOM_KEY = LocalPreferences::BLOOM_KEY.key;
    static constexpr const char* MOTION_BLUR_KEY = LocalPreferences::MOTION_BLUR_KEY.key;
    static constexpr const char* LENS_FALRE_KEY = LocalPreferences::LENS_FALRE_KEY.key;
    static constexpr int TOTAL_WATER_QUALITY = 2;

    // The App's instance: the first created while none counts.
    static engine::Ref<GraphicsSettingsManager>& Instance();
    // The last applied field of view in degrees (per App; 0 until a screen has loaded it).
    static float& current_fov();

    engine::Ref<engine::Camera> mainCam;  // the scene's main camera when not set
    engine::Ref<engine::LensFlare> lensFlare;
    // The quality level that turns on grass shadows and always keeps the depth texture.
    std::string High_fidelity_setting_name = "High Fidelity";

    // Computed by GetDefaultSettings.
    int Default_Quality_Value = 1;
    bool Default_Shadow_Value = true;
    bool Default_Grass_Value = false;
    int Default_WaterQuality_Value = 0;
    bool Default_WaterReflection_Value = false;
    bool Default_AmbientOcclusion_Value = false;
    float Default_FOV_Value = 60;
    bool Default_PostEffects_Value = false;
    bool Default_Bloom_Value = false;
    bool Default_MotionBlur_Value = false;
    bool Default_LensFlare_Value = false;

    // The render-pipeline asset of each engine quality level, same order.
    std::vector<std::string> qualityLevels;
    engine::Ref<engine::Text> qualityDisplayText;
    engine::Ref<engine::Button> leftButton, rightButton;
    int currentQualityIndex = 0;

    engine::Ref<engine::Toggle> shadowToggle, grassToggle;
    engine::Ref<engine::GameObject> grassObject;
    std::shared_ptr<SO_GrassSettings> grassSettings;

    engine::Ref<engine::Text> waterQualityDisplayText;
    engine::Ref<engine::Button> waterQualityLeftButton, waterQualityRightButton;
    engine::Ref<engine::GameObject> waterReflectionBlockUI;  // covers the reflection toggle for normal water
    int currentWaterQualityIndex = 0;
    engine::Event<int> onWaterQualityChanged;
    // The App's water reflection settings (they live as long as the App); set in Awake when empty.
    engine::PlanarReflectionSettings* waterSettingsData = nullptr;
    engine::Ref<engine::Toggle> waterReflectionToggle;
    int defaultLayerMask = ~0, nothingLayerMask = 0;

    engine::Ref<engine::Toggle> ambientOcclusionToggle;
    // The ambient-occlusion feature of each quality level, same order as qualityLevels.
    std::vector<std::shared_ptr<engine::RenderFeature>> SSAO;
    bool isAmbientOcclusionOn = false;

    engine::Ref<engine::Slider> fov_slider;
    engine::Ref<engine::Text> fov_text;
    engine::Event<float> onFovChanged;

    engine::Ref<engine::Toggle> postProcessToggle;
    std::vector<engine::Ref<engine::GameObject>> blockedUIs;  // cover bloom, lens flare, motion blur
    engine::Ref<engine::Toggle> bloomToggle, lensFlareToggle, motionBlurToggle;
    engine::Ref<engine::PostProcessVolume> postProcessVolume;

    void Awake() override;
    void Start() override;

    void ApplyQualitySettings(int index, bool save);
    void QualityToggleLeft();
    void QualityToggleRight();
    void ApplyShadowSettings(bool value, bool save);
    void OnShadowToggleValueChanged(bool value);
    void ApplyGrassSettings(bool value, bool save);
    void OnGrassToggleValueChanged(bool value);
    void ApplyWaterQualitySettings(int index, bool save);
    void WaterQualityToggleLeft();
    void WaterQualityToggleRight();
    void ApplyWaterReflectionSettings(bool value, bool save);
    void OnWaterToggleChanged(bool value);
    void ApplyAmbientOcclusionSettings(bool value, bool save);
    void OnAmbientOcclusionToggleChanged(bool value);
    void ApplyFOVSettings(float value, bool save);
    void ApplyPostEffectsSettings(bool value, bool save);
    void OnPostProcessToggleChanged(bool value);
    void ApplyBloomSettings(bool value, bool save);
    void OnBloomToggleChanged(bool value);
    void ApplyLensFlareSettings(bool value, bool save);
    void OnLensFlareToggleValueChanged(bool value);
    void ApplyMotionBlurSettings(bool value, bool save);
    void OnMotionBlurToggleChanged(bool value);

    // Loads and applies every setting: quality, shadows, grass, water quality, water reflection,
    // field of view, ambient occlusion, post effects (with bloom, lens flare and motion blur).
    void LoadSettings();
    // Deletes the eleven graphics keys and loads the defaults.
    void ResetToDefault();
    void GetDefaultSettings();

private:
    int QualityLevelCount() const;
    bool IsHighFidelityLevel() const;
    // The stored value (default from GetDefaultSettings), applied; the toggle's listeners replaced by
    // `handler`.
    void LoadToggle(const BoolPreference& pref, bool fallback, engine::Ref<engine::Toggle>& toggle,
                    void (GraphicsSettingsManager::*apply)(bool, bool),
                    void (GraphicsSettingsManager::*handler)(bool));
    void LoadPostEffects();
    void LoadPostEffectOverrides();
    void SetToggle(engine::Ref<engine::Toggle>& toggle, bool value);
};
