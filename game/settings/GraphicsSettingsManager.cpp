/*
 * Applies the graphics choices to the engine, keeps them in the stored preferences and mirrors
 * them on the settings controls. Loading takes a stored value or a default, passes it to the
 * matching Apply method, then wires the control to call that method again with saving on. The
 * camera and the defaults must be in place before loading, because the loaders find the
 * post-process volume on the camera's object and use the defaults as fallbacks. Quality level,
 * ambient occlusion and lens flare are linked: the level selects the occlusion pass and can keep
 * the depth texture on by itself.
 */
#include "game/settings/GraphicsSettingsManager.h"

#include <cctype>
#include <limits>
#include <sstream>

#include "engine/App.h"
#include "engine/platform/Application.h"
#include "engine/platform/QualitySettings.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/PlanarReflectionSettings.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/grass/SO_GrassSettings.h"
#include "game/settings/SettingsManager.h"
#include "game/settings/StoredSettingRules.h"

namespace {
// A stored boolean, with the default the screen computed for it.
bool StoredBool(const BoolPreference& pref, bool fallback) {
    return SettingsManager::intToBool(
        engine::App::Current().prefs().GetInt(pref.key, SettingsManager::boolToInt(fallback)));
}

// A type of its own, so that the App's slot for this value is not shared with another plain float.
struct CurrentFov {
    float value = 0;
};

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A float in its shortest everyday form: 60 shows as "60", 62.5 as "62.5".
std::string FloatText(float value) {
    std::ostringstream text;
    // Default stream formatting keeps six significant digits and drops trailing zeros, so 72.12345
    // shows as "72.1235".
    text << value;
    return text.str();
}

// Does nothing for an index outside the list or an empty entry, so a quality level without its own
// feature is allowed.
void SetFeature(std::vector<std::shared_ptr<engine::RenderFeature>>& features, int index, bool active) {
    if (index < 0 || index >= static_cast<int>(features.size())) return;
    if (const auto& feature = features[static_cast<size_t>(index)]) feature->SetActive(active);
}

// Both arrows shown, then the one pointing past an end hidden.
void ShowArrows(engine::Ref<engine::Button>& left, engine::Ref<engine::Button>& right, int index, int count) {
    if (left) left->gameObject().SetActive(index > 0);
    // With three levels, index 0 shows only the right arrow, index 1 shows both and index 2 only
    // the left.
    if (right) right->gameObject().SetActive(index <= 0 || index < count - 1);
}
}  // namespace

engine::Ref<GraphicsSettingsManager>& GraphicsSettingsManager::Instance() {
    return engine::App::Current().Instance<GraphicsSettingsManager>();
}

float& GraphicsSettingsManager::current_fov() {
    return engine::App::Current().Slot<CurrentFov>().value;
}

// The water settings must be set here, before Start loads the choices, because the reflection
// setting is written through this pointer and skipped while it is null.
void GraphicsSettingsManager::Awake() {
    RegisterFirstInstance(*this);
    if (!waterSettingsData) waterSettingsData = &engine::PlanarReflectionSettings::Of(app());
}

// A camera assigned beforehand is kept. The order matters: LoadSettings needs the camera for
// shadows, depth texture and post effects, and the computed defaults as fallbacks.
void GraphicsSettingsManager::Start() {
    if (!mainCam) mainCam = engine::Ref<engine::Camera>(engine::Camera::main(app()));
    GetDefaultSettings();
    LoadSettings();
}

// Overwrites the initial values of the Default_ fields. It only fills these fields; nothing is
// applied until LoadSettings runs.
void GraphicsSettingsManager::GetDefaultSettings() {
    Default_Quality_Value = LocalPreferences::OVERALL_QUALITY_KEY.defaultValue;
    Default_Shadow_Value = LocalPreferences::SHADOW_KEY.defaultValue;
    Default_Grass_Value = LocalPreferences::GRASS_KEY.defaultValue;
    Default_WaterQuality_Value = LocalPreferences::WATER_QUALITY_KEY.defaultValue;
    Default_WaterReflection_Value = LocalPreferences::WATER_REFLECTION_KEY.defaultValue;
    Default_AmbientOcclusion_Value = LocalPreferences::AMBIENT_OCCLUSION_KEY.defaultValue;
    // Phones get a wider view.
    Default_FOV_Value = app().application().platform == engine::RuntimePlatform::Android
                            ? LocalPreferences::FOV_KEY.androidDefault
                            : LocalPreferences::FOV_KEY.defaultValue;
    Default_PostEffects_Value = LocalPreferences::POST_EFFECTS_KEY.defaultValue;
    Default_Bloom_Value = LocalPreferences::BLOOM_KEY.defaultValue;
    Default_MotionBlur_Value = LocalPreferences::MOTION_BLUR_KEY.defaultValue;
    Default_LensFlare_Value = LocalPreferences::LENS_FALRE_KEY.defaultValue;
}

int GraphicsSettingsManager::QualityLevelCount() const {
    return static_cast<int>(app().quality().names().size());
}

// Goes by the name of the engine's current level, not by currentQualityIndex, so while the level
// changes it is meaningful only after SetQualityLevel has run.
bool GraphicsSettingsManager::IsHighFidelityLevel() const {
    return app().quality().currentLevelName() == High_fidelity_setting_name;
}

// Setting the toggle silently breaks the circle of toggle, handler, Apply and toggle again, and
// keeps a load from saving through the handler.
void GraphicsSettingsManager::SetToggle(engine::Ref<engine::Toggle>& toggle, bool value) {
    if (toggle) toggle->SetIsOnWithoutNotify(value);
}

// ---- quality level ----

void GraphicsSettingsManager::ApplyQualitySettings(int index, bool save) {
    engine::QualitySettings& quality = app().quality();
    quality.SetQualityLevel(index);
    // An index without an entry in qualityLevels leaves the pipeline assignment out, while the
    // rest of the method still runs.
    if (index >= 0 && index < static_cast<int>(qualityLevels.size()))
        quality.renderPipeline = qualityLevels[static_cast<size_t>(index)];
    if (save) LocalPreferences::Set(LocalPreferences::OVERALL_QUALITY_KEY, index);

    // The ambient-occlusion choice moves with the level: each level has its own pass.
    SetFeature(SSAO, currentQualityIndex, false);
    // Until here the field still names the previous level, which the switch-off above relies on.
    // Going from level 2 to 1 with occlusion on turns SSAO[2] off, then SSAO[1] on.
    currentQualityIndex = index;
    SetFeature(SSAO, currentQualityIndex, isAmbientOcclusionOn);

    if (IsHighFidelityLevel()) {
        if (mainCam) mainCam->requiresDepthTexture = true;
        if (grassSettings) grassSettings->castShadow = true;
    } else {
        // Below high fidelity only the lens flare needs the depth texture here, so the stored
        // flare choice decides. Leaving the high level with the flare on therefore keeps the
        // texture.
        if (mainCam) mainCam->requiresDepthTexture = LocalPreferences::Get(LocalPreferences::LENS_FALRE_KEY);
        if (grassSettings) grassSettings->castShadow = false;
    }

    ShowArrows(leftButton, rightButton, index, QualityLevelCount());
    if (qualityDisplayText) qualityDisplayText->text = UpperCase(quality.currentLevelName());
}

// At level 0 this applies and saves level 0 again instead of going below it.
void GraphicsSettingsManager::QualityToggleLeft() {
    ApplyQualitySettings(currentQualityIndex > 0 ? currentQualityIndex - 1 : 0, true);
}

void GraphicsSettingsManager::QualityToggleRight() {
    int last = QualityLevelCount() - 1;
    // Without any quality level, last is -1 and there is nothing to apply. With three levels,
    // index 1 moves to 2 and index 2 stays there.
    if (last < 0) return;
    ApplyQualitySettings(currentQualityIndex < last ? currentQualityIndex + 1 : last, true);
}

// ---- switches ----

void GraphicsSettingsManager::ApplyShadowSettings(bool value, bool save) {
    // The other switches follow this pattern: change the target if it exists, store only when
    // asked, then bring the toggle in line. A missing scene object does not stop the choice from
    // being stored or shown.
    if (mainCam) mainCam->renderShadows = value;
    if (save) LocalPreferences::Set(LocalPreferences::SHADOW_KEY, value);
    SetToggle(shadowToggle, value);
}

void GraphicsSettingsManager::OnShadowToggleValueChanged(bool value) {
    ApplyShadowSettings(value, true);
}

void GraphicsSettingsManager::ApplyGrassSettings(bool value, bool save) {
    if (grassObject) grassObject->SetActive(value);
    if (save) LocalPreferences::Set(LocalPreferences::GRASS_KEY, value);
    SetToggle(grassToggle, value);
}

void GraphicsSettingsManager::OnGrassToggleValueChanged(bool value) {
    ApplyGrassSettings(value, true);
}

void GraphicsSettingsManager::ApplyWaterReflectionSettings(bool value, bool save) {
    // With the initial masks, on means every layer bit is set and off means none, so nothing is
    // reflected.
    if (waterSettingsData) waterSettingsData->reflectLayers = value ? defaultLayerMask : nothingLayerMask;
    if (save) LocalPreferences::Set(LocalPreferences::WATER_REFLECTION_KEY, value);
    SetToggle(waterReflectionToggle, value);
}

void GraphicsSettingsManager::OnWaterToggleChanged(bool value) {
    ApplyWaterReflectionSettings(value, true);
}

void GraphicsSettingsManager::ApplyAmbientOcclusionSettings(bool value, bool save) {
    // Remembered separately from the feature, because ApplyQualitySettings uses it to carry the
    // choice over to the next level's pass.
    isAmbientOcclusionOn = value;
    SetFeature(SSAO, currentQualityIndex, value);
    if (save) LocalPreferences::Set(LocalPreferences::AMBIENT_OCCLUSION_KEY, value);
    SetToggle(ambientOcclusionToggle, value);
}

void GraphicsSettingsManager::OnAmbientOcclusionToggleChanged(bool value) {
    ApplyAmbientOcclusionSettings(value, true);
}

// ---- water quality ----

void GraphicsSettingsManager::ApplyWaterQualitySettings(int index, bool save) {
    if (save) LocalPreferences::Set(LocalPreferences::WATER_QUALITY_KEY, index);
    currentWaterQualityIndex = index;
    // Raised after the index is updated, so a listener that reads currentWaterQualityIndex already
    // sees the new value. It is raised on each load too, even when the index did not change.
    onWaterQualityChanged.Raise(index);

    // Both arrows come back first, since the previous call hid one; the last branch then hides the
    // one that leads nowhere: left at 0, right at 1.
    if (waterQualityLeftButton) waterQualityLeftButton->gameObject().SetActive(true);
    if (waterQualityRightButton) waterQualityRightButton->gameObject().SetActive(true);
    if (index == 1) {
        if (waterQualityDisplayText) waterQualityDisplayText->text = "REALISTIC";
        if (waterReflectionBlockUI) waterReflectionBlockUI->SetActive(false);
    } else if (index == 0) {
        if (waterQualityDisplayText) waterQualityDisplayText->text = "NORMAL";
        if (waterReflectionBlockUI) waterReflectionBlockUI->SetActive(true);
    }
    if (index <= 0) {
        if (waterQualityLeftButton) waterQualityLeftButton->gameObject().SetActive(false);
    } else if (waterQualityRightButton) {
        waterQualityRightButton->gameObject().SetActive(false);
    }
}

void GraphicsSettingsManager::WaterQualityToggleLeft() {
    ApplyWaterQualitySettings(
        currentWaterQualityIndex > 0 ? currentWaterQualityIndex - 1 : currentWaterQualityIndex, true);
}

void GraphicsSettingsManager::WaterQualityToggleRight() {
    // Only two qualities exist, so 0 goes to 1 and 1 is applied again unchanged.
    ApplyWaterQualitySettings(currentWaterQualityIndex <= 0 ? 1 : currentWaterQualityIndex, true);
}

// ---- field of view ----

void GraphicsSettingsManager::ApplyFOVSettings(float value, bool save) {
    // Set without notifying, because the slider's listener calls this method with saving on and
    // would store a value that was only being loaded.
    if (fov_slider) fov_slider->SetValueWithoutNotify(value);
    if (fov_text) fov_text->text = FloatText(value);
    // Updated before the event is raised, so that listeners reading current_fov get the same value
    // they are passed.
    current_fov() = value;
    if (save) LocalPreferences::Set(LocalPreferences::FOV_KEY, value);
    onFovChanged.Raise(value);
}

// ---- post effects ----

void GraphicsSettingsManager::ApplyPostEffectsSettings(bool value, bool save) {
    if (postProcessVolume) postProcessVolume->SetEnabled(value);
    if (mainCam) mainCam->renderPostProcessing = value;
    if (save) LocalPreferences::Set(LocalPreferences::POST_EFFECTS_KEY, value);
    // The three effects keep their own choices while the volume is off.
    LoadPostEffectOverrides();
    // The covers get the opposite state: with post effects off they are active over the controls
    // of the three effects.
    SetToggle(postProcessToggle, value);
    for (auto& cover : blockedUIs)
        if (cover) cover->SetActive(!value);
}

void GraphicsSettingsManager::OnPostProcessToggleChanged(bool value) {
    ApplyPostEffectsSettings(value, true);
}

void GraphicsSettingsManager::ApplyBloomSettings(bool value, bool save) {
    if (postProcessVolume) postProcessVolume->profile.bloom.active = value;
    if (save) LocalPreferences::Set(LocalPreferences::BLOOM_KEY, value);
    SetToggle(bloomToggle, value);
}

void GraphicsSettingsManager::OnBloomToggleChanged(bool value) {
    ApplyBloomSettings(value, true);
}

void GraphicsSettingsManager::ApplyLensFlareSettings(bool value, bool save) {
    // The flare samples the depth texture; the high-fidelity level keeps it in any case.
    if (mainCam) mainCam->requiresDepthTexture = value || IsHighFidelityLevel();
    // The flare component follows the choice alone, unlike the depth texture, which the quality
    // level can hold on.
    if (lensFlare) lensFlare->SetEnabled(value);
    if (save) LocalPreferences::Set(LocalPreferences::LENS_FALRE_KEY, value);
    SetToggle(lensFlareToggle, value);
}

void GraphicsSettingsManager::OnLensFlareToggleValueChanged(bool value) {
    ApplyLensFlareSettings(value, true);
}

void GraphicsSettingsManager::ApplyMotionBlurSettings(bool value, bool save) {
    if (postProcessVolume) postProcessVolume->profile.motionBlur.active = value;
    if (save) LocalPreferences::Set(LocalPreferences::MOTION_BLUR_KEY, value);
    SetToggle(motionBlurToggle, value);
}

void GraphicsSettingsManager::OnMotionBlurToggleChanged(bool value) {
    ApplyMotionBlurSettings(value, true);
}

// ---- loading ----

void GraphicsSettingsManager::LoadToggle(const BoolPreference& pref, bool fallback,
                                         engine::Ref<engine::Toggle>& toggle,
                                         void (GraphicsSettingsManager::*apply)(bool, bool),
                                         void (GraphicsSettingsManager::*handler)(bool)) {
    // Applied without saving, so a default that was merely read does not become a stored choice.
    // This happens even if the scene has no toggle.
    bool value = StoredBool(pref, fallback);
    (this->*apply)(value, false);
    if (!toggle) return;
    // Loading runs again after a reset and whenever post effects are applied. Without clearing,
    // each run would add another handler and one click would be handled several times.
    toggle->onValueChanged.Clear();
    toggle->onValueChanged.Add(this, [this, handler](bool on) { (this->*handler)(on); });
}

// Reached through ApplyPostEffectsSettings, so the three effects are read from storage and applied
// again each time the main switch is set, by a load or by the player.
void GraphicsSettingsManager::LoadPostEffectOverrides() {
    using GSM = GraphicsSettingsManager;
    LoadToggle(LocalPreferences::BLOOM_KEY, Default_Bloom_Value, bloomToggle, &GSM::ApplyBloomSettings,
               &GSM::OnBloomToggleChanged);
    LoadToggle(LocalPreferences::LENS_FALRE_KEY, Default_LensFlare_Value, lensFlareToggle,
               &GSM::ApplyLensFlareSettings, &GSM::OnLensFlareToggleValueChanged);
    LoadToggle(LocalPreferences::MOTION_BLUR_KEY, Default_MotionBlur_Value, motionBlurToggle,
               &GSM::ApplyMotionBlurSettings, &GSM::OnMotionBlurToggleChanged);
}

void GraphicsSettingsManager::LoadPostEffects() {
    // Looked up afresh on each load. Without a camera or a volume the method stops below, and
    // neither the main switch nor the three effects are loaded or wired.
    postProcessVolume = engine::Ref<engine::PostProcessVolume>(
        mainCam ? mainCam->gameObject().GetComponent<engine::PostProcessVolume>() : nullptr);
    if (!postProcessVolume) {
        Utils::DebugLog("Post Process is null!");
        return;
    }
    LoadToggle(LocalPreferences::POST_EFFECTS_KEY, Default_PostEffects_Value, postProcessToggle,
               &GraphicsSettingsManager::ApplyPostEffectsSettings,
               &GraphicsSettingsManager::OnPostProcessToggleChanged);
}

void GraphicsSettingsManager::LoadSettings() {
    using GSM = GraphicsSettingsManager;
    // Indices are used only when they fit this device's lists.
    int quality = StoredSettingRules::Index(LocalPreferences::Get(LocalPreferences::OVERALL_QUALITY_KEY),
                                            QualityLevelCount(), Default_Quality_Value);
    // A negative result means no usable level, and the current one is left alone.
    if (quality >= 0) ApplyQualitySettings(quality, true);

    LoadToggle(LocalPreferences::SHADOW_KEY, Default_Shadow_Value, shadowToggle, &GSM::ApplyShadowSettings,
               &GSM::OnShadowToggleValueChanged);
    LoadToggle(LocalPreferences::GRASS_KEY, Default_Grass_Value, grassToggle, &GSM::ApplyGrassSettings,
               &GSM::OnGrassToggleValueChanged);

    ApplyWaterQualitySettings(
        StoredSettingRules::Index(LocalPreferences::Get(LocalPreferences::WATER_QUALITY_KEY),
                                  TOTAL_WATER_QUALITY, Default_WaterQuality_Value),
        true);

    LoadToggle(LocalPreferences::WATER_REFLECTION_KEY, Default_WaterReflection_Value, waterReflectionToggle,
               &GSM::ApplyWaterReflectionSettings, &GSM::OnWaterToggleChanged);

    // Without a slider the whole float range is accepted. The lower end is minus max(), because
    // min() is the smallest positive normal float.
    float fovMin = fov_slider ? fov_slider->minValue() : -std::numeric_limits<float>::max();
    float fovMax = fov_slider ? fov_slider->maxValue() : std::numeric_limits<float>::max();
    // The default computed for this platform is passed explicitly, since Android has its own.
    float storedFov = app().prefs().GetFloat(FOV_KEY, Default_FOV_Value);
    ApplyFOVSettings(StoredSettingRules::InRange(storedFov, fovMin, fovMax, Default_FOV_Value), false);
    if (fov_slider) {
        fov_slider->onValueChanged.Clear();
        fov_slider->onValueChanged.Add(this, [this](float value) { ApplyFOVSettings(value, true); });
    }

    LoadToggle(LocalPreferences::AMBIENT_OCCLUSION_KEY, Default_AmbientOcclusion_Value,
               ambientOcclusionToggle, &GSM::ApplyAmbientOcclusionSettings,
               &GSM::OnAmbientOcclusionToggleChanged);
    LoadPostEffects();
}

void GraphicsSettingsManager::ResetToDefault() {
    // The keys have to go first: LoadSettings would otherwise read the old choices back instead of
    // falling to the defaults.
    LocalPreferences::DeleteGraphicsKeys();
    GetDefaultSettings();
    LoadSettings();
}
