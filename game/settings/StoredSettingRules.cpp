/*
 * Pure checks that replace an unusable stored value with a fallback.
 */
#include "game/settings/StoredSettingRules.h"

#include <cmath>

namespace StoredSettingRules {

int Index(int stored, int count, int fallback) {
    if (count <= 0) return -1;
    if (stored >= 0 && stored < count) return stored;
    // The fallback is checked too: with count 3, stored 5 and fallback 1 give 1, but fallback 7
    // gives 0.
    if (fallback >= 0 && fallback < count) return fallback;
    return 0;
}

float InRange(float stored, float min, float max, float fallback) {
    return std::isfinite(stored) && stored >= min && stored <= max ? stored : fallback;
}

// The fallback is returned unchecked.
engine::KeyCode BindableKey(int stored, engine::KeyCode fallback) {
    auto code = static_cast<engine::KeyCode>(stored);
    if (!engine::IsKnownKeyCode(code) || code == engine::KeyCode::None || code == engine::KeyCode::Escape)
        return fallback;
    return code;
}

}  // namespace StoredSettingRules
