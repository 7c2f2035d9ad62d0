/*
 * Switches on one list of hints at start and leaves the other list's objects untouched.
 */
#include "game/settings/KeyIcons.h"

#include "game/app/Utils.h"

void KeyIcons::Start() {
    for (auto& hint : Utils::isTouchControls() ? mobKeys : keys)
        if (hint) hint->SetActive(true);
}
