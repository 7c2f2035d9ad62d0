#pragma once

#include <cstdint>

// The jump-rush bar's speed-up: three phases (start-up of 2 seconds from still to the start speed,
// then the middle speed, then the top speed), each speed rising linearly over its phase. Each Step
// is one frame: it hands over finished phases (time in the phase back to 0) and gives the speed for
// the time spent so far in the current phase, then adds the frame's duration.
class SpinSchedule {
public:
    static constexpr float kStartUpSeconds = 2;

    SpinSchedule(float startSpeed, float middleSpeed, float maxSpeed, int32_t gameDuration);

    // False once the last phase is over (the bar no longer turns); otherwise `speed` (degrees per
    // second) is the speed of this frame.
    bool Step(float dt, float& speed);

    float middleLength() const { return middleLength_; }
    float lastLength() const { return lastLength_; }

private:
    float Length(int phase) const;
    float SpeedAt(int phase, float t) const;

    float start_, middle_, max_;
    float middleLength_, lastLength_;
    int phase_ = 0;
    float t_ = 0;
};

// The bar's slow-down after the round: from `lastSpeed` to still over 2 seconds.
float SlowDownSpeed(float lastSpeed, float t);
inline constexpr float kSlowDownSeconds = 2;
