#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

// One named sound of a scene's sound list.
struct Sound {
    std::string name;  // exact, case-sensitive
    std::shared_ptr<engine::AudioClip> clip;
    std::string group;  // output mixer group
    float volume = 1;   // full volume, 0..1
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;                 // fade in as soon as the manager registers
    engine::Ref<engine::AudioSource> source;  // created when the manager registers
};

// Plays a scene's named sounds with fade-in and fade-out. The newest manager wins: when a scene
// brings its own, the previous one fades out what it plays and is destroyed a moment later, so music
// crossfades between scenes. Managers survive scene loads until replaced.
//
// Each sound runs at most one fade at a time: playing a sound that is fading out ends that fade-out
// (the sound is heard), and stopping a sound that is fading in ends the fade-in at the entry volume.
// A forced play of a sound that is fading in restarts it and lets the fade-in go on.
class AudioManager : public engine::Behaviour {
public:
    static engine::Ref<AudioManager>& Instance();
    // The manager being replaced.
    static engine::Ref<AudioManager>& oldInstance();

    float audioStoppingTime = 1;  // seconds of a fade-out; also the replaced manager's lifetime
    float audioStartingTime = 2;  // seconds of a fade-in
    bool isStopping = false;      // a stop-everything fade runs; fade-ins wait for it
    engine::Ref<engine::AudioSource> buttonClickAudioSource;
    std::vector<Sound> sounds;

    void Awake() override;

    // Fades the named sound in from its beginning (after a running stop-everything fade).
    void Play(const std::string& name);
    // `s` is an entry of `sounds`; any other record (a copy, another manager's entry) is ignored.
    void PlaySound(Sound& s);
    // Plays the named sound at once at its volume: no fade, no wait.
    void ForcePlay(const std::string& name);
    void ForcePlay(Sound& s);  // `s` as for PlaySound
    // If the named sound plays: fades it out when fadeStop, else stops it at once.
    void Stop(const std::string& name, bool fadeStop);
    void ForceStop(const std::string& name);
    // Fades out every playing sound and marks isStopping while at least one does.
    void StopAllSounds();
    void PlayButtonClickSound();

    // The first entry with that name, or null.
    Sound* Find(const std::string& name);

private:
    enum class FadeKind { None, In, Out };
    // The fade a sound runs: a fade coroutine gives up as soon as the generation moves on.
    struct Fade {
        uint64_t generation = 0;
        FadeKind kind = FadeKind::None;
    };
    Fade& FadeOf(size_t index);
    size_t IndexOf(const Sound& s) const { return static_cast<size_t>(&s - sounds.data()); }
    bool IsEntry(const Sound& s) const;
    // Supersedes the sound's running fade and returns the generation of the next one. A superseded
    // fade leaves the sound at its entry volume (where a fade-in ends when its source stops, and
    // where a fade-out leaves it for the next play); a fade-out superseded by a play counts as the
    // fade-out that ends a stop-everything wait.
    uint64_t BeginFade(size_t index, FadeKind next);
    void StartFadeOut(Sound& s);
    engine::Coroutine FadeIn(size_t index);
    engine::Coroutine FadeOut(size_t index);

    std::vector<Fade> fades_;  // one per entry of `sounds`
};
