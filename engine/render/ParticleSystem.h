#pragma once

#include "engine/Behaviour.h"
#include "engine/math/Color.h"

namespace engine {

// A simple emitter. Play starts (or restarts) an emission cycle of `duration` seconds of scaled time;
// a looping system repeats it until Stop, a non-looping one stops by itself after one cycle. Stop ends
// the emission at once. The back end draws the particles; the model keeps the playing state, the
// time into the cycle and how many times it was played.
class ParticleSystem : public Behaviour {
public:
    struct MainModule {
        float duration = 1;  // seconds of one emission cycle
        bool loop = false;
        bool playOnAwake = false;
        // What the renderer draws while it plays: maxParticles camera-facing squares of startSize
        // leaving the object's position at startSpeed in spread directions, fading out over a cycle.
        Color startColor = Color::white();
        float startSize = 0.2f;
        float startSpeed = 2;
        int maxParticles = 16;
    };
    MainModule main;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the current cycle.
    float time() const { return time_; }
    // Number of Play calls so far (a test's view of "a burst was shown").
    int playCount() const { return playCount_; }

    void Awake() override;
    void Update() override;

private:
    bool playing_ = false;
    float time_ = 0;
    int playCount_ = 0;
};

}  // namespace engine
