#pragma once

#include "engine/input/KeyCode.h"

// How the settings screens read stored values back. The preference file may have been edited by
// hand or carried over from another device or build, so a stored index, volume or key code is used
// only when it fits this device; otherwise the setting's default takes its place.
namespace StoredSettingRules {

// `stored` when it indexes a list of `count` entries; else `fallback` when that does; else 0.
// Returns -1 for an empty list (nothing can be indexed).
int Index(int stored, int count, int fallback);

// `stored` when it is a finite value within [min, max]; else `fallback`.
float InRange(float stored, float min, float max, float fallback);

// `stored` when it names a key that can be bound (a defined key code other than None and Escape,
// which cancels listening); else `fallback`.
engine::KeyCode BindableKey(int stored, engine::KeyCode fallback);

}  // namespace StoredSettingRules
