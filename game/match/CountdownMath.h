#pragma once

#include <cstdint>
#include <string>

// The arithmetic of the shared countdown, kept apart from the component so every peer's view of the
// clock can be checked on its own. Times are seconds of the shared server clock.
struct CountdownMath {
    // The host's stamp: the server time as a float, truncated toward zero to whole seconds.
    static int32_t StampStartTime(double serverTime);
    // Whole seconds left at `serverTime`: (duration - (now - start)) truncated toward zero.
    static int32_t RemainingTime(float timeDuration, int32_t startTime, double serverTime);
    // True when the countdown has ended (less than one whole second left).
    static bool IsOver(int32_t remainingTime) { return remainingTime <= 0; }
    // "MM:SS", each part at least two digits (75 -> "01:15", 125 -> "02:05"); below 0 reads 00:00.
    static std::string FormatLabel(int32_t remainingTime);
    // Writes the label into `out`, reusing its capacity (the per-frame path).
    static void FormatLabel(int32_t remainingTime, std::string& out);
    // Whether the intense phase begins in this step.
    static bool EntersIntensePhase(bool playIntenseSoundOnEnd, int32_t remainingTime,
                                   float intenseTickFromTime, bool isIntensePlayed) {
        return playIntenseSoundOnEnd && remainingTime <= intenseTickFromTime && !isIntensePlayed;
    }
    // The pitch of the countdown sound after `elapsed` seconds of its ramp.
    static float RampPitch(float originalPitch, float targetPitch, float elapsed, float rampLength);

    // The last-seconds tick rule. `lastTick` is the countdown's recorded tick value (0 at the start):
    // at 4 or fewer seconds left, a value below the recorded one ticks, and the value is recorded.
    // Returns the tick's pitch (1, or 1.5 at 0 left), or 0 when nothing ticks.
    static float TickPitch(bool playLast3TickSound, int32_t remainingTime, int32_t& lastTick);
};
