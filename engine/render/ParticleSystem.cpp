/*
 * Advances the emission clock each frame, wrapping or stopping it at the end of a cycle.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/App.h"
#include "engine/Time.h"

namespace engine {

void ParticleSystem::Awake() {
    if (main.playOnAwake) Play();
}

void ParticleSystem::Play() {
    playing_ = true;
    time_ = 0;
    ++playCount_;
}

void ParticleSystem::Stop() {
    playing_ = false;
    time_ = 0;
}

void ParticleSystem::Update() {
    if (!playing_) return;
    time_ += app().time().deltaTime;
    if (time_ < main.duration) return;
    // A zero duration would never leave the subtraction loop, so it stops instead; with a duration
    // of 1, 2.5 wraps to 0.5.
    if (main.loop && main.duration > 0) {
        while (time_ >= main.duration) time_ -= main.duration;
    } else {
        Stop();
    }
}

}  // namespace engine
