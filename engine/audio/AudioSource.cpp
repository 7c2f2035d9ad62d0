/*
 * Keeps a source's playback as a clock rather than as sound: flags, a place in the main clip and a
 * list of one-shots. Starting a sound also puts the source in the AudioSystem's list, whose
 * LateFrame calls Advance to move the clock until the sound ends. Changes of state are logged
 * there as events, and the output mixer reads the place and the one-shots to know what to render.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

const std::string& ClipName(const std::shared_ptr<AudioClip>& clip) {
    static const std::string kNone;
    return clip ? clip->name() : kNone;
}

void RecordIfRunning(App& app, AudioEvent::Kind kind, const AudioSource& source, const std::string& clip) {
    // The audio system is made by the first Play; without one nothing has played.
    if (auto* audio = app.FindSystem<AudioSystem>()) audio->Record(kind, source, clip);
}

}  // namespace

void AudioSource::Listen() {
    // The flag keeps a source from being listed twice, which would advance it twice a frame;
    // AudioSystem clears it when it drops the source.
    if (!listed_) AudioSystem::Of(app()).Listen(*this);
}

void AudioSource::SetTime(float seconds) {
    const float length = clip ? clip->length() : 0;
    time_ = seconds < 0 ? 0 : (seconds > length ? length : seconds);
}

void AudioSource::Play() {
    if (!clip) {
        app().log().Warning("AudioSource on '" + gameObject().name() + "': Play without a clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        app().log().Warning("AudioSource on '" + gameObject().name() + "': cannot play while disabled");
        return;
    }
    if (playing_ || paused_) time_ = 0;
    // The place can lie past the end when `clip` was swapped for a shorter one after SetTime.
    if (time_ >= clip->length()) time_ = 0;
    playing_ = true;
    paused_ = false;
    Listen();
    AudioSystem::Of(app()).Record(AudioEvent::Kind::Play, *this, clip->name());
}

void AudioSource::Stop() {
    // Read before the state is cleared, so stopping an idle source, as OnDisable may do, logs no
    // event.
    const bool sounding = playing_ || paused_ || !oneShots_.empty();
    playing_ = false;
    paused_ = false;
    time_ = 0;
    oneShots_.clear();
    if (sounding) RecordIfRunning(app(), AudioEvent::Kind::Stop, *this, ClipName(clip));
}

void AudioSource::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    RecordIfRunning(app(), AudioEvent::Kind::Pause, *this, ClipName(clip));
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    RecordIfRunning(app(), AudioEvent::Kind::UnPause, *this, ClipName(clip));
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) {
        app().log().Warning("AudioSource on '" + gameObject().name() + "': PlayOneShot without a clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        app().log().Warning("AudioSource on '" + gameObject().name() + "': cannot play while disabled");
        return;
    }
    const std::string name = oneShot->name();
    const float length = oneShot->length();
    oneShots_.push_back({std::move(oneShot), length, volumeScale});
    Listen();
    AudioSystem::Of(app()).Record(AudioEvent::Kind::OneShot, *this, name);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Advance(float seconds) {
    // One-shots share the source's pitch, so `remaining` counts seconds of clip, not of real time:
    // 0.1 s at pitch 2 uses up 0.2 s.
    const float step = seconds * (pitch > 0 ? pitch : 0);
    if (step <= 0) return;
    if (!oneShots_.empty()) {
        for (auto& shot : oneShots_) shot.remaining -= step;
        std::erase_if(oneShots_, [](const OneShot& s) { return s.remaining <= 0; });
    }
    if (!playing_ || paused_ || !clip) return;
    const float length = clip->length();
    time_ += step;
    if (time_ < length) return;
    if (loop && length > 0) {
        // Keeps the overshoot so the loop stays in step: 1.9 s plus 0.3 s in a 2 s clip gives 0.2
        // s.
        time_ = std::fmod(time_, length);
        return;
    }
    playing_ = false;
    time_ = 0;
    RecordIfRunning(app(), AudioEvent::Kind::End, *this, clip->name());
}

}  // namespace engine
