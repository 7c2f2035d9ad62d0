#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {
class App;
}

namespace engine::audio {

// Decodes a WAV file (PCM or float, any rate, mono or stereo) into float samples at its own rate.
// Null when the file cannot be read or decoded; `error` then says why.
std::shared_ptr<const AudioSamples> LoadWav(const std::string& path, std::string& error);

// Registers every "*.wav" file in `folder` as the App's clip named after the file without its
// extension, replacing a silent clip of that name. Files that fail to decode are skipped with a
// warning in the App's log. Returns the number of clips registered.
int RegisterWavClips(App& app, const std::string& folder);

}  // namespace engine::audio
