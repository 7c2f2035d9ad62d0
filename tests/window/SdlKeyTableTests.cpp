/*
 * Checks the functions that turn SDL key symbols and mouse button numbers into the engine's
 * KeyCode, calling them directly with no window or event. Chosen pairs pin down single keys, a
 * sweep over the keyboard looks for missing groups and for clashes with the mouse codes, and the
 * last test fixes the button order. An input without a counterpart has to give KeyCode::None.
 */
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_mouse.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/window/SdlKeyTable.h"

using engine::KeyCode;
using engine::window::KeyCodeFromSdl;
using engine::window::KeyCodeFromSdlMouseButton;

TEST(SdlKeyTableTest, MapsEachGroupOfKeysToItsCode) {
    struct Case {
        SDL_Keycode sdl;
        KeyCode code;
    };
    // Runs of keys are sampled at their ends, such as a and z, 0 and 9, F1 and F15; F16 is the
    // first one past the end.
    const Case cases[] = {
        // Printable keys by their unshifted character.
        {SDLK_a, KeyCode::A},
        {SDLK_z, KeyCode::Z},
        {SDLK_0, KeyCode::Alpha0},
        {SDLK_9, KeyCode::Alpha9},
        {SDLK_SPACE, KeyCode::Space},
        {SDLK_SLASH, KeyCode::Slash},
        {SDLK_BACKQUOTE, KeyCode::BackQuote},
        {SDLK_BACKSPACE, KeyCode::Backspace},
        {SDLK_TAB, KeyCode::Tab},
        {SDLK_RETURN, KeyCode::Return},
        {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_DELETE, KeyCode::Delete},
        // Named keys, whose SDL symbols are scancode based.
        {SDLK_KP_0, KeyCode::Keypad0},
        {SDLK_KP_ENTER, KeyCode::KeypadEnter},
        {SDLK_UP, KeyCode::UpArrow},
        {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_PAGEDOWN, KeyCode::PageDown},
        {SDLK_F1, KeyCode::F1},
        {SDLK_F5, KeyCode::F5},
        {SDLK_F15, KeyCode::F15},
        {SDLK_LSHIFT, KeyCode::LeftShift},
        {SDLK_RSHIFT, KeyCode::RightShift},
        {SDLK_LCTRL, KeyCode::LeftControl},
        {SDLK_RALT, KeyCode::RightAlt},
        {SDLK_CAPSLOCK, KeyCode::CapsLock},
        {SDLK_PAUSE, KeyCode::Pause},
        // Keys the engine has no code for.
        {SDLK_F16, KeyCode::None},
        {SDLK_VOLUMEUP, KeyCode::None},
        {SDLK_UNKNOWN, KeyCode::None},
        {'A', KeyCode::None},  // never sent by SDL, and not a key code of its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCodeFromSdl(c.sdl), c.code) << SDL_GetKeyName(c.sdl) << " (" << c.sdl << ")";
}

TEST(SdlKeyTableTest, TheKeysOfAKeyboardReachTheEngineKeysAndNoMouseButton) {
    // Every SDL scancode's key symbol and the printable range: among the codes reached are keys
    // from each named group, and none of them is a mouse button.
    std::set<KeyCode> reached;
    // SDL_SCANCODE_TO_KEYCODE sets a marker bit on the scancode, which yields the symbols of named
    // keys such as Home. Printable keys have their character as symbol instead, so Quote needs the
    // loop over 1 to 127 below.
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const KeyCode code = KeyCodeFromSdl(SDL_SCANCODE_TO_KEYCODE(scancode));
        if (code != KeyCode::None) reached.insert(code);
    }
    for (SDL_Keycode key = 1; key < 128; ++key)
        if (KeyCodeFromSdl(key) != KeyCode::None) reached.insert(KeyCodeFromSdl(key));
    for (KeyCode code : {KeyCode::Keypad9, KeyCode::KeypadEquals, KeyCode::Insert, KeyCode::Home,
                         KeyCode::End, KeyCode::F12, KeyCode::Numlock, KeyCode::ScrollLock,
                         KeyCode::LeftWindows, KeyCode::Print, KeyCode::Menu, KeyCode::Quote, KeyCode::Tilde})
        EXPECT_TRUE(reached.count(code)) << engine::KeyCodeName(code);
    // Relies on the numeric order of KeyCode: a keyboard key placed at or after Mouse0 in the enum
    // fails here.
    for (KeyCode code : reached) EXPECT_LT(static_cast<int>(code), static_cast<int>(KeyCode::Mouse0));
}

TEST(SdlKeyTableTest, MouseButtonsFollowTheEngineOrder) {
    // SDL numbers the buttons left 1, middle 2, right 3, while the engine puts right before
    // middle, so those two swap. The higher ones shift down by one: 7 gives Mouse6, the last code,
    // and 8 gives None.
    EXPECT_EQ(KeyCodeFromSdlMouseButton(SDL_BUTTON_LEFT), KeyCode::Mouse0);
    EXPECT_EQ(KeyCodeFromSdlMouseButton(SDL_BUTTON_RIGHT), KeyCode::Mouse1);
    EXPECT_EQ(KeyCodeFromSdlMouseButton(SDL_BUTTON_MIDDLE), KeyCode::Mouse2);
    EXPECT_EQ(KeyCodeFromSdlMouseButton(SDL_BUTTON_X1), KeyCode::Mouse3);
    EXPECT_EQ(KeyCodeFromSdlMouseButton(SDL_BUTTON_X2), KeyCode::Mouse4);
    EXPECT_EQ(KeyCodeFromSdlMouseButton(7), KeyCode::Mouse6);
    EXPECT_EQ(KeyCodeFromSdlMouseButton(8), KeyCode::None);
    EXPECT_EQ(KeyCodeFromSdlMouseButton(0), KeyCode::None);
}
