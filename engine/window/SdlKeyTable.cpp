/*
 * Translates SDL key symbols and mouse button numbers into engine key codes. A key symbol from 1
 * to 127 is cast straight to KeyCode and kept if the engine knows it; others are searched for in a
 * table. The first three mouse buttons go through a switch because the two sides order them
 * differently, and the rest are computed by offset. Neither function keeps state, and both answer
 * KeyCode::None for what they cannot place.
 */
#include "engine/window/SdlKeyTable.h"

#include <SDL2/SDL_mouse.h>

#include <utility>

namespace engine::window {
namespace {

// SDL key symbols outside the printable range and the engine code each stands for.
constexpr std::pair<SDL_Keycode, KeyCode> kNamedKeys[] = {
    {SDLK_KP_0, KeyCode::Keypad0},
    {SDLK_KP_1, KeyCode::Keypad1},
    {SDLK_KP_2, KeyCode::Keypad2},
    {SDLK_KP_3, KeyCode::Keypad3},
    {SDLK_KP_4, KeyCode::Keypad4},
    {SDLK_KP_5, KeyCode::Keypad5},
    {SDLK_KP_6, KeyCode::Keypad6},
    {SDLK_KP_7, KeyCode::Keypad7},
    {SDLK_KP_8, KeyCode::Keypad8},
    {SDLK_KP_9, KeyCode::Keypad9},
    {SDLK_KP_PERIOD, KeyCode::KeypadPeriod},
    {SDLK_KP_DIVIDE, KeyCode::KeypadDivide},
    {SDLK_KP_MULTIPLY, KeyCode::KeypadMultiply},
    {SDLK_KP_MINUS, KeyCode::KeypadMinus},
    {SDLK_KP_PLUS, KeyCode::KeypadPlus},
    {SDLK_KP_ENTER, KeyCode::KeypadEnter},
    {SDLK_KP_EQUALS, KeyCode::KeypadEquals},
    {SDLK_UP, KeyCode::UpArrow},
    {SDLK_DOWN, KeyCode::DownArrow},
    {SDLK_RIGHT, KeyCode::RightArrow},
    {SDLK_LEFT, KeyCode::LeftArrow},
    {SDLK_INSERT, KeyCode::Insert},
    {SDLK_HOME, KeyCode::Home},
    {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp},
    {SDLK_PAGEDOWN, KeyCode::PageDown},
    {SDLK_F1, KeyCode::F1},
    {SDLK_F2, KeyCode::F2},
    {SDLK_F3, KeyCode::F3},
    {SDLK_F4, KeyCode::F4},
    {SDLK_F5, KeyCode::F5},
    {SDLK_F6, KeyCode::F6},
    {SDLK_F7, KeyCode::F7},
    {SDLK_F8, KeyCode::F8},
    {SDLK_F9, KeyCode::F9},
    {SDLK_F10, KeyCode::F10},
    {SDLK_F11, KeyCode::F11},
    {SDLK_F12, KeyCode::F12},
    {SDLK_F13, KeyCode::F13},
    {SDLK_F14, KeyCode::F14},
    {SDLK_F15, KeyCode::F15},
    {SDLK_NUMLOCKCLEAR, KeyCode::Numlock},
    {SDLK_CAPSLOCK, KeyCode::CapsLock},
    {SDLK_SCROLLLOCK, KeyCode::ScrollLock},
    {SDLK_RSHIFT, KeyCode::RightShift},
    {SDLK_LSHIFT, KeyCode::LeftShift},
    {SDLK_RCTRL, KeyCode::RightControl},
    {SDLK_LCTRL, KeyCode::LeftControl},
    {SDLK_RALT, KeyCode::RightAlt},
    {SDLK_LALT, KeyCode::LeftAlt},
    {SDLK_LGUI, KeyCode::LeftWindows},
    {SDLK_RGUI, KeyCode::RightWindows},
    {SDLK_MODE, KeyCode::AltGr},
    {SDLK_HELP, KeyCode::Help},
    {SDLK_PRINTSCREEN, KeyCode::Print},
    {SDLK_SYSREQ, KeyCode::SysReq},
    {SDLK_PAUSE, KeyCode::Pause},
    {SDLK_MENU, KeyCode::Menu},
    {SDLK_CLEAR, KeyCode::Clear},
};

}  // namespace

KeyCode KeyCodeFromSdl(SDL_Keycode key) {
    // Below 128 SDL uses the character of the unshifted key, as the engine does (SDL has no
    // upper-case letter symbols; 65..90 fall out as unknown codes).
    if (key > 0 && key < 128) {
        // The symbol for the A key is 97 and casts to the code with value 97. The cast can also
        // yield a number that no key code has, hence the check. Symbols in this range never reach
        // the table, so an entry below 128 there would have no effect.
        const auto code = static_cast<KeyCode>(key);
        return IsKnownKeyCode(code) ? code : KeyCode::None;
    }
    // SDL sets a high bit in the symbols of keys without a character, so they cannot be cast and
    // need this search. The first match wins.
    for (const auto& [sdl, code] : kNamedKeys)
        if (sdl == key) return code;
    return KeyCode::None;
}

KeyCode KeyCodeFromSdlMouseButton(int button) {
    // SDL numbers left 1, middle 2, right 3, then X1 4, X2 5 and further buttons.
    switch (button) {
        case SDL_BUTTON_LEFT:
            return KeyCode::Mouse0;
        case SDL_BUTTON_RIGHT:
            return KeyCode::Mouse1;
        case SDL_BUTTON_MIDDLE:
            return KeyCode::Mouse2;
        default:
            break;
    }
    // The three buttons above are part of kMouseButtonCount, so the extras number three fewer.
    // With a count of 7, buttons 4 to 7 pass: 4 gives Mouse3 and 7 gives Mouse3 + 3. This relies
    // on the extra mouse codes being consecutive.
    if (button >= 4 && button < 4 + kMouseButtonCount - 3)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse3) + button - 4);
    return KeyCode::None;
}

}  // namespace engine::window
