#pragma once

#include <span>
#include <vector>

#include "engine/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {
class App;
class AudioClip;
class AudioSource;
}  // namespace engine

namespace engine::audio {

// Mixes what the App's sources play into interleaved stereo float frames, for the audio device or,
// in tests, into a buffer.
//
// Each Render covers the next out.size() / 2 frames at `sampleRate`, reading every sounding source
// from the place its model is at (AudioSource::time, and the one-shots' remaining time), so the
// caller renders one frame's worth before App::Step advances the model by the same time.
// - Pitch scales the playback speed (2 plays a clip in half the time, an octave up); a looping clip
//   wraps, a non-looping one falls silent at its end. A paused or muted source is silent.
// - Gain: the source's volume (times a one-shot's scale), the listener's volume, and its mixer
//   group's "<group>Volume" parameter in decibels when the mixer exposes one (-80 dB and below is
//   silence). A paused listener silences everything.
// - Spatial blend mixes the flat sound (both channels equal) with the positional one: quieter with
//   distance beyond kMinDistance (inverse distance) and panned by the side the source is on, as
//   heard from the main camera (the origin facing +z when there is none).
// - Gain changes between two Renders are ramped across the second one, so volume fades are heard
//   smoothly rather than as steps.
// Main thread only.
class SoundMixer {
public:
    static constexpr float kMinDistance = 1;  // metres within which a positional sound is full

    SoundMixer(App& app, int sampleRate) : app_(app), sampleRate_(sampleRate) {}

    int sampleRate() const { return sampleRate_; }

    // Overwrites `out` (left, right, left, ...) with the mix.
    void Render(std::span<float> out);

private:
    struct Gains {
        float left = 0;
        float right = 0;
    };
    // One playing sound's gains at the end of the last Render, so the next ramps from them.
    struct Voice {
        Ref<AudioSource> source;
        const AudioClip* clip = nullptr;
        bool oneShot = false;
        Gains gains;
        bool seen = false;
    };
    struct Listener {
        Vector3 position;
        Vector3 right{1, 0, 0};
    };

    Listener FindListener() const;
    Gains GainsOf(const AudioSource& source, float volume, const Listener& listener) const;
    Voice& VoiceFor(AudioSource& source, const AudioClip* clip, bool oneShot, Gains start);
    void Mix(std::span<float> out, const AudioClip& clip, double startSeconds, float pitch, bool loop,
             Gains from, Gains to) const;

    App& app_;
    int sampleRate_;
    std::vector<Voice> voices_;
};

}  // namespace engine::audio
