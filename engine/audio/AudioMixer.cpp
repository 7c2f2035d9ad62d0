/*
 * Keeps named float parameters, each with a default and a current value, in the App's AudioSystem;
 * setting, reading and clearing work only on names exposed beforehand.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/audio/AudioSystem.h"

namespace engine {

AudioMixer::AudioMixer() {
    ExposeParameter("MusicVolume", 0);
    ExposeParameter("SFXVolume", 0);
}

AudioMixer& AudioMixer::Of(App& app) {
    return AudioSystem::Of(app).mixer();
}

void AudioMixer::ExposeParameter(std::string name, float defaultValue) {
    // Exposing a name again overwrites both numbers, so a value set earlier is lost: after
    // SetFloat to -10, exposing it with 0 reads 0.
    parameters_[std::move(name)] = Parameter{defaultValue, defaultValue};
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    it->second.value = value;
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    value = it->second.value;
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    it->second.value = it->second.defaultValue;
    return true;
}

}  // namespace engine
