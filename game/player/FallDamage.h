#pragma once

#include <cmath>

// Fall damage of a landing at `yVelocity` (metres per second, negative downwards): the whole-number
// part of |yVelocity| + threshold / nerfDamage. A zero or non-finite divisor drops the second term,
// and the sum is held within [0, kMaxFallDamage] before it becomes an integer, so no template value or
// fall speed can make the conversion undefined.
inline constexpr int kMaxFallDamage = 1000000;

inline int FallDamage(float yVelocity, float fallThresholdVelocity, float nerfDamage) {
    double amount = std::fabs(double(yVelocity));
    if (nerfDamage != 0 && std::isfinite(nerfDamage) && std::isfinite(fallThresholdVelocity))
        amount += double(fallThresholdVelocity) / double(nerfDamage);
    if (!(amount >= 0)) return 0;  // NaN
    if (amount > kMaxFallDamage) return kMaxFallDamage;
    return int(amount);
}
