#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/audio/AudioClip.h"

namespace engine {

// Plays a clip (and one-shots) on a game object. The default back end is silent, but playback time
// advances with the App's real (unscaled) frame time times the pitch (AudioSystem): a non-looping
// clip stops at its end, a looping one wraps.
//
// Rules:
// - Play starts the clip from `time` when stopped (0 unless set), and from the beginning when it is
//   playing or paused. It needs a clip and an active, enabled source (otherwise a warning, nothing).
// - Stop ends the clip and every one-shot and puts time back to 0. Pause keeps the place; UnPause
//   goes on from it.
// - isPlaying is true while the clip plays (not paused) or a one-shot is still sounding.
// - Becoming enabled with playOnAwake plays the clip; becoming disabled stops it.
class AudioSource : public Behaviour {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed factor; 0 or less holds the place
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;
    float spatialBlend = 0;             // 0 = flat, 1 = fully positional
    std::string outputAudioMixerGroup;  // name of the mixer group it plays through; empty = master

    float time() const { return time_; }
    // Moves the play position, clamped to the clip's length.
    void SetTime(float seconds);
    bool isPlaying() const { return (playing_ && !paused_) || !oneShots_.empty(); }
    bool isPaused() const { return paused_; }

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays `oneShot` once over whatever else plays, at volume x volumeScale, independently of the
    // main clip's place and loop; Stop ends it too. Needs an active, enabled source.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);

    void OnEnable() override;
    void OnDisable() override;

    // Advances playback by `seconds` of real time (AudioSystem).
    void Advance(float seconds);

    // A one-shot still sounding: its clip, the seconds of it left and its volume scale.
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float remaining;
        float volumeScale = 1;
    };
    const std::vector<OneShot>& oneShots() const { return oneShots_; }
    // The main clip is playing (not paused, not stopped); one-shots aside.
    bool clipPlaying() const { return playing_ && !paused_; }

private:
    friend class AudioSystem;
    void Listen();

    bool listed_ = false;  // in the AudioSystem's list of sources that may be sounding
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    std::vector<OneShot> oneShots_;
};

}  // namespace engine
