/*
 * Keeps three holders of each volume in step: the slider, the mixer parameter and the stored
 * preference. Music and effects share one path through Apply, whose save flag tells a player's
 * change from a load.
 */
#include "game/settings/AudioSettingsManager.h"

#include <limits>

#include "engine/App.h"
#include "engine/audio/AudioMixer.h"
#include "game/settings/StoredSettingRules.h"

void AudioSettingsManager::Awake() {
    if (!mainMixer) mainMixer = &engine::AudioMixer::Of(app());
}

void AudioSettingsManager::Start() {
    LoadSettings();
    // Subscribed after the load, so the load's own slider changes store nothing.
    if (music_slider)
        music_slider->onValueChanged.Add(this, [this](float value) { ApplyMusicSettings(value, true); });
    if (sfx_slider)
        sfx_slider->onValueChanged.Add(this, [this](float value) { ApplySFXSettings(value, true); });
}

void AudioSettingsManager::ApplyMusicSettings(float volume, bool save) {
    Apply(music_slider, MUSIC_PARAM_KEY, LocalPreferences::MUSIC_VOLUME_KEY, volume, save);
}

void AudioSettingsManager::ApplySFXSettings(float volume, bool save) {
    Apply(sfx_slider, SFX_PARAM_KEY, LocalPreferences::SFX_VOLUME_KEY, volume, save);
}

void AudioSettingsManager::Apply(engine::Ref<engine::Slider>& slider, const char* parameter,
                                 const FloatPreference& pref, float volume, bool save) {
    // This also runs inside the slider's own change event, so a notifying set could call back into
    // it. Once Start has subscribed, it would also make a later LoadSettings store what it loads.
    if (slider) slider->SetValueWithoutNotify(volume);
    if (mainMixer) mainMixer->SetFloat(parameter, volume);
    if (save) LocalPreferences::Set(pref, volume);
}

float AudioSettingsManager::StoredVolume(const FloatPreference& pref,
                                         const engine::Ref<engine::Slider>& slider) const {
    // Without a slider the limits span every finite float. With a slider from 0 to 1, a stored 3
    // becomes the preference's default, not 1.
    float min = slider ? slider->minValue() : -std::numeric_limits<float>::max();
    float max = slider ? slider->maxValue() : std::numeric_limits<float>::max();
    return StoredSettingRules::InRange(LocalPreferences::Get(pref), min, max, pref.defaultValue);
}

void AudioSettingsManager::LoadSettings() {
    ApplyMusicSettings(StoredVolume(LocalPreferences::MUSIC_VOLUME_KEY, music_slider), false);
    ApplySFXSettings(StoredVolume(LocalPreferences::SFX_VOLUME_KEY, sfx_slider), false);
}
