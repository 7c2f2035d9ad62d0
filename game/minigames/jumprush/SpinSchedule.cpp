/*
 * Turns frame times into a bar speed by walking through phases of linear speed-up. Step moves the
 * state forward and SpeedAt only reads it, while the slow-down is a separate function that keeps
 * no state.
 */
#include "game/minigames/jumprush/SpinSchedule.h"

#include <algorithm>

namespace {

float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

}  // namespace

// For a 90-second game the middle phase takes 88 / 1.2, about 73.3 seconds, and the last about
// 16.7.
SpinSchedule::SpinSchedule(float startSpeed, float middleSpeed, float maxSpeed, int32_t gameDuration)
    : start_(startSpeed),
      middle_(middleSpeed),
      max_(maxSpeed),
      middleLength_((static_cast<float>(gameDuration) - kStartUpSeconds) / 1.2f),
      lastLength_(static_cast<float>(gameDuration) - middleLength_) {}

float SpinSchedule::Length(int phase) const {
    switch (phase) {
        case 0:
            return kStartUpSeconds;
        case 1:
            return middleLength_;
        default:
            return lastLength_;
    }
}

float SpinSchedule::SpeedAt(int phase, float t) const {
    // Step passes over phases without length before asking for a speed, so the divisions below
    // never meet a zero length.
    const float length = Length(phase);
    switch (phase) {
        case 0:
            return start_ * Clamp01(t / length);
        case 1:
            return start_ + (middle_ - start_) * Clamp01(t / length);
        default:
            return middle_ + (max_ - middle_) * Clamp01(t / length);
    }
}

bool SpinSchedule::Step(float dt, float& speed) {
    // A phase without length (a round of 2 seconds or less has no middle) is passed at once.
    while (phase_ < 3 && t_ >= Length(phase_)) {
        ++phase_;
        t_ = 0;
    }
    if (phase_ >= 3) return false;
    // Read before the frame time is added, so the very first step gives speed 0.
    speed = SpeedAt(phase_, t_);
    t_ += dt;
    return true;
}

float SlowDownSpeed(float lastSpeed, float t) {
    return lastSpeed * (1 - Clamp01(t / kSlowDownSeconds));
}
