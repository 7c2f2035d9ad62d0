#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// The App's clock. All values in seconds; advanced once per App::Step.
struct Time {
    float time = 0;       // scaled time at the start of this frame
    float deltaTime = 0;  // scaled duration of this frame (fixedDeltaTime inside fixed steps)
    float unscaledTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float fixedTime = 0;  // scaled time of the latest fixed step
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;  // longer frames are clamped so fixed steps cannot spiral
    double realtimeSinceStartup = 0;       // sum of unscaled frame times
    int64_t frameCount = 0;
    bool inFixedStep = false;

    // The local wall clock in milliseconds since the epoch (used for seeds). Tests may replace it.
    std::function<int64_t()> wallClockMilliseconds;
    int64_t WallClockMilliseconds() const;
};

}  // namespace engine
