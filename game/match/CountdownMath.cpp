/*
 * Turns server time into whole seconds left, label text and sound pitches, with no state of its
 * own; the tick memory belongs to the caller.
 */
#include "game/match/CountdownMath.h"

#include <algorithm>
#include <cmath>

int32_t CountdownMath::StampStartTime(double serverTime) {
    return static_cast<int32_t>(std::trunc(static_cast<float>(serverTime)));
}

int32_t CountdownMath::RemainingTime(float timeDuration, int32_t startTime, double serverTime) {
    const float elapsed = static_cast<float>(serverTime) - static_cast<float>(startTime);
    // With duration 60, start 12 and server time 15.5, elapsed is 3.5 and 56.5 becomes 56.
    return static_cast<int32_t>(std::trunc(timeDuration - elapsed));
}

void CountdownMath::FormatLabel(int32_t remainingTime, std::string& out) {
    const int32_t t = std::max(remainingTime, 0);
    const int32_t minutes = t / 60;
    const int32_t seconds = t % 60;
    out.clear();
    if (minutes < 10) out.push_back('0');
    out += std::to_string(minutes);
    out.push_back(':');
    out.push_back(static_cast<char>('0' + seconds / 10));
    out.push_back(static_cast<char>('0' + seconds % 10));
}

std::string CountdownMath::FormatLabel(int32_t remainingTime) {
    std::string out;
    FormatLabel(remainingTime, out);
    return out;
}

float CountdownMath::RampPitch(float originalPitch, float targetPitch, float elapsed, float rampLength) {
    // A ramp of zero or negative length jumps straight to the target pitch and avoids the
    // division.
    const float t = rampLength > 0 ? std::clamp(elapsed / rampLength, 0.0f, 1.0f) : 1.0f;
    return originalPitch + (targetPitch - originalPitch) * t;
}

float CountdownMath::TickPitch(bool playLast3TickSound, int32_t remainingTime, int32_t& lastTick) {
    if (!playLast3TickSound || remainingTime > 4) return 0;
    float pitch = 0;
    // From a recorded 0, the call at 4 only records; 3, 2 and 1 then tick at pitch 1, and 0 at
    // 1.5. Repeated calls within one second stay silent.
    if (remainingTime < lastTick) pitch = remainingTime == 0 ? 1.5f : 1.0f;
    lastTick = remainingTime;
    return pitch;
}
