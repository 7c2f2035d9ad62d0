#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class App;

// The App's audio mixer (AudioMixer::Of): exposed float parameters by name, such as the group
// volumes in decibels. "MusicVolume" and "SFXVolume" are exposed from the start with 0 dB.
// Sources name their output group in AudioSource::outputAudioMixerGroup.
class AudioMixer {
public:
    AudioMixer();

    static AudioMixer& Of(App& app);

    // Makes a parameter settable, with the value it has while not set.
    void ExposeParameter(std::string name, float defaultValue);
    // False (and nothing changes) when no parameter of that name is exposed.
    bool SetFloat(std::string_view name, float value);
    // The current value; false (out untouched) when not exposed.
    bool GetFloat(std::string_view name, float& value) const;
    // Returns a parameter to its default; false when not exposed.
    bool ClearFloat(std::string_view name);

private:
    struct Parameter {
        float defaultValue;
        float value;
    };
    std::map<std::string, Parameter, std::less<>> parameters_;
};

}  // namespace engine
