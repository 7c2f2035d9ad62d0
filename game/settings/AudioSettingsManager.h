#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/ui/Slider.h"
#include "game/settings/LocalPreferences.h"

namespace engine {
class AudioMixer;
}

// The audio tab: the music and effects sliders. A slider's value goes unchanged to the mixer's
// exposed group volume (its unit is whatever the scene's slider range means to the mixer) and is
// stored when the player moves it; every screen applies the stored volumes when it starts.
class AudioSettingsManager : public engine::Behaviour {
public:
    static constexpr const char* MUSIC_VOLUME_KEY = LocalPreferences::MUSIC_VOLUME_KEY.key;
    static constexpr const char* SFX_VOLUME_KEY = LocalPreferences::SFX_VOLUME_KEY.key;
    static constexpr const char* MUSIC_PARAM_KEY = "MusicVolume";
    static constexpr const char* SFX_PARAM_KEY = "SFXVolume";

    // The App's mixer (it lives as long as the App); set in Awake when the scene leaves it empty.
    engine::AudioMixer* mainMixer = nullptr;
    engine::Ref<engine::Slider> music_slider, sfx_slider;

    void Awake() override;
    void Start() override;

    void ApplyMusicSettings(float volume, bool save);
    void ApplySFXSettings(float volume, bool save);
    // Applies the stored volumes without storing them. A stored volume outside its slider's range
    // (or not a number) gives way to the default.
    void LoadSettings();

private:
    void Apply(engine::Ref<engine::Slider>& slider, const char* parameter, const FloatPreference& pref,
               float volume, bool save);
    float StoredVolume(const FloatPreference& pref, const engine::Ref<engine::Slider>& slider) const;
};
