#pragma once

#include <SDL2/SDL_keycode.h>

#include "engine/input/KeyCode.h"

namespace engine::window {

// The engine key code of an SDL key symbol: printable keys by their character, the keypad, arrows,
// navigation, function, lock and modifier keys by their name. Keys the engine has no code for give
// KeyCode::None.
KeyCode KeyCodeFromSdl(SDL_Keycode key);

// The engine key code of an SDL mouse button (SDL_BUTTON_LEFT = Mouse0, right = Mouse1, middle =
// Mouse2, then the extra buttons up to Mouse6); None for other numbers.
KeyCode KeyCodeFromSdlMouseButton(int button);

}  // namespace engine::window
