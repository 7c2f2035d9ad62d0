/*
 * Turns the sources' playback state into stereo sound. Render clears the buffer, walks the
 * AudioSystem's list and, for a clip or one-shot with samples, works out target gains, finds the
 * voice that remembers the previous ones and adds the resampled sound while ramping between the
 * two. It reads the sources' places without moving them; the voices are what it keeps from call to
 * call.
 */
#include "engine/audio/output/SoundMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"

namespace engine::audio {
namespace {

constexpr float kSilentDecibels = -80;

float DecibelsToGain(float decibels) {
    // -20 dB gives 0.1 and 0 dB gives 1; the cut-off makes the lowest setting true silence, where
    // the formula would still leave 0.0001.
    return decibels <= kSilentDecibels ? 0.0f : std::pow(10.0f, decibels / 20.0f);
}

}  // namespace

void SoundMixer::Render(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (Voice& voice : voices_) voice.seen = false;
    AudioSystem& system = AudioSystem::Of(app_);
    if (!system.listener().pause) {
        const Listener listener = FindListener();
        for (const Ref<AudioSource>& ref : system.sources()) {
            AudioSource* source = ref.Get();
            if (source == nullptr || source->mute || source->pitch <= 0) continue;
            if (source->clipPlaying() && source->clip && source->clip->samples()) {
                const Gains to = GainsOf(*source, source->volume, listener);
                Voice& voice = VoiceFor(*source, source->clip.get(), false, to);
                Mix(out, *source->clip, source->time(), source->pitch, source->loop, voice.gains, to);
                // The ramp ended here, so the next Render starts from this gain without a jump.
                voice.gains = to;
            }
            for (const AudioSource::OneShot& shot : source->oneShots()) {
                if (!shot.clip || !shot.clip->samples()) continue;
                const Gains to = GainsOf(*source, source->volume * shot.volumeScale, listener);
                Voice& voice = VoiceFor(*source, shot.clip.get(), true, to);
                // `remaining` counts down in clip seconds, so a 3 s shot with 2 s left is read
                // from 1 s.
                Mix(out, *shot.clip, shot.clip->length() - shot.remaining, source->pitch, false, voice.gains,
                    to);
                voice.gains = to;
            }
        }
    }
    // A muted, paused or finished sound loses its voice, so one that comes back starts at its
    // current gain, not with a ramp from an old one.
    std::erase_if(voices_, [](const Voice& v) { return !v.seen; });
}

SoundMixer::Listener SoundMixer::FindListener() const {
    Listener listener;
    if (Camera* camera = Camera::main(app_)) {
        const Transform& transform = camera->gameObject().transform();
        listener.position = transform.position();
        listener.right = transform.right();
    }
    return listener;
}

SoundMixer::Gains SoundMixer::GainsOf(const AudioSource& source, float volume,
                                      const Listener& listener) const {
    float gain =
        std::clamp(volume, 0.0f, 1.0f) * std::clamp(AudioSystem::Of(app_).listener().volume, 0.0f, 1.0f);
    if (!source.outputAudioMixerGroup.empty()) {
        float decibels = 0;
        if (AudioSystem::Of(app_).mixer().GetFloat(source.outputAudioMixerGroup + "Volume", decibels))
            gain *= DecibelsToGain(decibels);
    }
    const float blend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
    if (blend <= 0) return {gain, gain};

    const Vector3 offset = source.gameObject().transform().position() - listener.position;
    const float distance = offset.magnitude();
    const float attenuation = distance <= kMinDistance ? 1.0f : kMinDistance / distance;
    // Constant-power pan from the side the source is on: -1 fully left, 1 fully right.
    const float side =
        distance > 0 ? std::clamp(Vector3::Dot(offset, listener.right) / distance, -1.0f, 1.0f) : 0;
    // Maps -1..1 to 0..90 degrees. The root of 2 below makes the centre match the flat sound: side
    // 0 gives 45 degrees, and 0.707 times 1.414 is 1 on both channels.
    const float angle = (side + 1) * 0.25f * 3.14159265f;
    const float spatialLeft = attenuation * std::cos(angle) * std::sqrt(2.0f);
    const float spatialRight = attenuation * std::sin(angle) * std::sqrt(2.0f);
    return {gain * ((1 - blend) + blend * spatialLeft), gain * ((1 - blend) + blend * spatialRight)};
}

SoundMixer::Voice& SoundMixer::VoiceFor(AudioSource& source, const AudioClip* clip, bool oneShot,
                                        Gains start) {
    // Skipping voices already seen gives two overlapping one-shots of the same clip a voice each,
    // matched in list order.
    for (Voice& voice : voices_)
        if (!voice.seen && voice.clip == clip && voice.oneShot == oneShot && voice.source.Get() == &source) {
            voice.seen = true;
            return voice;
        }
    // A sound that just started begins at its gain, without a ramp.
    voices_.push_back(Voice{Ref<AudioSource>(source), clip, oneShot, start, true});
    return voices_.back();
}

// Adds to `out`, so sounds pile up on the silence Render wrote first. The clip must have samples
// and the pitch must be above 0, as Render checks before calling.
void SoundMixer::Mix(std::span<float> out, const AudioClip& clip, double startSeconds, float pitch, bool loop,
                     Gains from, Gains to) const {
    const AudioSamples& data = *clip.samples();
    const size_t frames = data.frameCount();
    if (frames == 0 || data.sampleRate <= 0) return;
    const size_t outFrames = out.size() / 2;
    // Clip frames per output frame: a 44100 Hz clip at pitch 1 on 48000 Hz output steps by
    // 0.91875.
    const double step = static_cast<double>(pitch) * data.sampleRate / sampleRate_;
    double position = startSeconds * data.sampleRate;
    const bool stereo = data.channels >= 2;
    const auto channels = static_cast<size_t>(data.channels);
    for (size_t i = 0; i < outFrames; ++i, position += step) {
        if (position >= static_cast<double>(frames)) {
            if (!loop) break;
            position = std::fmod(position, static_cast<double>(frames));
        }
        // Linear interpolation between the two nearest frames (the next wraps when looping).
        const auto index = static_cast<size_t>(position);
        const auto fraction = static_cast<float>(position - static_cast<double>(index));
        size_t next = index + 1;
        // The last frame of a clip that does not loop has no successor and is blended with itself.
        if (next >= frames) next = loop ? 0 : index;
        auto sample = [&](size_t frame, size_t channel) { return data.samples[frame * channels + channel]; };
        // Mono clips feed channel 0 to both sides.
        const size_t rightChannel = stereo ? 1 : 0;
        const float left = sample(index, 0) + (sample(next, 0) - sample(index, 0)) * fraction;
        const float right = sample(index, rightChannel) +
                            (sample(next, rightChannel) - sample(index, rightChannel)) * fraction;
        // Runs from 0 on the first frame to 1 on the last, so the target is reached within this
        // block; a single frame takes it at once.
        const float t = outFrames > 1 ? static_cast<float>(i) / static_cast<float>(outFrames - 1) : 1.0f;
        out[2 * i] += left * (from.left + (to.left - from.left) * t);
        out[2 * i + 1] += right * (from.right + (to.right - from.right) * t);
    }
}

}  // namespace engine::audio
