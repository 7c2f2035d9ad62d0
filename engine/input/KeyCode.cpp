/*
 * Maps key codes to names and back from one constexpr table. Compile-time checks prove the table's
 * order and range, lookups by code bisect it through FindEntry, and lookups by name scan it. The
 * list of all codes is derived from the same table, so a new row reaches every query here without
 * further edits.
 */
#include "engine/input/KeyCode.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

struct KeyCodeEntry {
    KeyCode code;
    // Views a string literal, which has static storage, so the view stays valid for the whole run.
    std::string_view name;
};

// Sorted by code so that lookups by value can bisect.
constexpr KeyCodeEntry kKeyCodeTable[] = {
    {KeyCode::None, "None"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Clear, "Clear"},
    {KeyCode::Return, "Return"},
    {KeyCode::Pause, "Pause"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Exclaim, "Exclaim"},
    {KeyCode::DoubleQuote, "DoubleQuote"},
    {KeyCode::Hash, "Hash"},
    {KeyCode::Dollar, "Dollar"},
    {KeyCode::Percent, "Percent"},
    {KeyCode::Ampersand, "Ampersand"},
    {KeyCode::Quote, "Quote"},
    {KeyCode::LeftParen, "LeftParen"},
    {KeyCode::RightParen, "RightParen"},
    {KeyCode::Asterisk, "Asterisk"},
    {KeyCode::Plus, "Plus"},
    {KeyCode::Comma, "Comma"},
    {KeyCode::Minus, "Minus"},
    {KeyCode::Period, "Period"},
    {KeyCode::Slash, "Slash"},
    {KeyCode::Alpha0, "Alpha0"},
    {KeyCode::Alpha1, "Alpha1"},
    {KeyCode::Alpha2, "Alpha2"},
    {KeyCode::Alpha3, "Alpha3"},
    {KeyCode::Alpha4, "Alpha4"},
    {KeyCode::Alpha5, "Alpha5"},
    {KeyCode::Alpha6, "Alpha6"},
    {KeyCode::Alpha7, "Alpha7"},
    {KeyCode::Alpha8, "Alpha8"},
    {KeyCode::Alpha9, "Alpha9"},
    {KeyCode::Colon, "Colon"},
    {KeyCode::Semicolon, "Semicolon"},
    {KeyCode::Less, "Less"},
    {KeyCode::Equals, "Equals"},
    {KeyCode::Greater, "Greater"},
    {KeyCode::Question, "Question"},
    {KeyCode::At, "At"},
    {KeyCode::LeftBracket, "LeftBracket"},
    {KeyCode::Backslash, "Backslash"},
    {KeyCode::RightBracket, "RightBracket"},
    {KeyCode::Caret, "Caret"},
    {KeyCode::Underscore, "Underscore"},
    {KeyCode::BackQuote, "BackQuote"},
    {KeyCode::A, "A"},
    {KeyCode::B, "B"},
    {KeyCode::C, "C"},
    {KeyCode::D, "D"},
    {KeyCode::E, "E"},
    {KeyCode::F, "F"},
    {KeyCode::G, "G"},
    {KeyCode::H, "H"},
    {KeyCode::I, "I"},
    {KeyCode::J, "J"},
    {KeyCode::K, "K"},
    {KeyCode::L, "L"},
    {KeyCode::M, "M"},
    {KeyCode::N, "N"},
    {KeyCode::O, "O"},
    {KeyCode::P, "P"},
    {KeyCode::Q, "Q"},
    {KeyCode::R, "R"},
    {KeyCode::S, "S"},
    {KeyCode::T, "T"},
    {KeyCode::U, "U"},
    {KeyCode::V, "V"},
    {KeyCode::W, "W"},
    {KeyCode::X, "X"},
    {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::LeftCurlyBracket, "LeftCurlyBracket"},
    {KeyCode::Pipe, "Pipe"},
    {KeyCode::RightCurlyBracket, "RightCurlyBracket"},
    {KeyCode::Tilde, "Tilde"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::Keypad0, "Keypad0"},
    {KeyCode::Keypad1, "Keypad1"},
    {KeyCode::Keypad2, "Keypad2"},
    {KeyCode::Keypad3, "Keypad3"},
    {KeyCode::Keypad4, "Keypad4"},
    {KeyCode::Keypad5, "Keypad5"},
    {KeyCode::Keypad6, "Keypad6"},
    {KeyCode::Keypad7, "Keypad7"},
    {KeyCode::Keypad8, "Keypad8"},
    {KeyCode::Keypad9, "Keypad9"},
    {KeyCode::KeypadPeriod, "KeypadPeriod"},
    {KeyCode::KeypadDivide, "KeypadDivide"},
    {KeyCode::KeypadMultiply, "KeypadMultiply"},
    {KeyCode::KeypadMinus, "KeypadMinus"},
    {KeyCode::KeypadPlus, "KeypadPlus"},
    {KeyCode::KeypadEnter, "KeypadEnter"},
    {KeyCode::KeypadEquals, "KeypadEquals"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::F1, "F1"},
    {KeyCode::F2, "F2"},
    {KeyCode::F3, "F3"},
    {KeyCode::F4, "F4"},
    {KeyCode::F5, "F5"},
    {KeyCode::F6, "F6"},
    {KeyCode::F7, "F7"},
    {KeyCode::F8, "F8"},
    {KeyCode::F9, "F9"},
    {KeyCode::F10, "F10"},
    {KeyCode::F11, "F11"},
    {KeyCode::F12, "F12"},
    {KeyCode::F13, "F13"},
    {KeyCode::F14, "F14"},
    {KeyCode::F15, "F15"},
    {KeyCode::Numlock, "Numlock"},
    {KeyCode::CapsLock, "CapsLock"},
    {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::RightCommand, "RightCommand"},
    {KeyCode::LeftCommand, "LeftCommand"},
    {KeyCode::LeftWindows, "LeftWindows"},
    {KeyCode::RightWindows, "RightWindows"},
    {KeyCode::AltGr, "AltGr"},
    {KeyCode::Help, "Help"},
    {KeyCode::Print, "Print"},
    {KeyCode::SysReq, "SysReq"},
    {KeyCode::Break, "Break"},
    {KeyCode::Menu, "Menu"},
    {KeyCode::Mouse0, "Mouse0"},
    {KeyCode::Mouse1, "Mouse1"},
    {KeyCode::Mouse2, "Mouse2"},
    {KeyCode::Mouse3, "Mouse3"},
    {KeyCode::Mouse4, "Mouse4"},
    {KeyCode::Mouse5, "Mouse5"},
    {KeyCode::Mouse6, "Mouse6"},
};

// Compares each row with the one before it. Using >= rather than > also rejects two rows with the
// same code, which would leave one of the names unreachable by bisection.
constexpr bool TableIsStrictlyAscending() {
    for (size_t i = 1; i < std::size(kKeyCodeTable); ++i)
        if (static_cast<int>(kKeyCodeTable[i - 1].code) >= static_cast<int>(kKeyCodeTable[i].code))
            return false;
    return true;
}
// A row inserted out of order stops the build here, instead of making std::lower_bound miss keys
// at run time.
static_assert(TableIsStrictlyAscending(), "key code table must be sorted and free of duplicates");
// The table is ascending, so the last row holds the largest code and checking it alone bounds them
// all. Input sizes its key bitsets with the same limit, and a code at or above it would be ignored
// there.
static_assert(static_cast<int>(kKeyCodeTable[std::size(kKeyCodeTable) - 1].code) < kKeyCodeLimit);

// Built at compile time by a lambda that is called on the spot. The array takes its size from the
// table, so the two cannot differ in length, and the codes keep the table's ascending order.
constexpr auto kAllKeyCodes = [] {
    std::array<KeyCode, std::size(kKeyCodeTable)> codes{};
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = kKeyCodeTable[i].code;
    return codes;
}();

// Returns the row for a code, or null when the table has none. The pointer refers to the static
// table, so callers neither own nor free it.
const KeyCodeEntry* FindEntry(KeyCode code) {
    const auto* end = std::end(kKeyCodeTable);
    // Finds the first row whose code is not less than the one sought. This relies on the ascending
    // order asserted above.
    const auto* it = std::lower_bound(
        std::begin(kKeyCodeTable), end, code,
        [](const KeyCodeEntry& e, KeyCode c) { return static_cast<int>(e.code) < static_cast<int>(c); });
    // For a code that falls in a gap between rows, the search stops at the next larger one, so
    // equality must be checked. A code above the last row gives end, which must be ruled out
    // before it is dereferenced.
    return it != end && it->code == code ? it : nullptr;
}

}  // namespace

std::span<const KeyCode> AllKeyCodes() {
    // The span points at an array with static storage, so callers may keep it.
    return kAllKeyCodes;
}

bool IsKnownKeyCode(KeyCode code) {
    // KeyCode::None has a row of its own and therefore counts as known, although Input ignores it
    // as a key.
    return FindEntry(code) != nullptr;
}

// Returns an owned string because the fallback text is built at run time and has no static storage
// to view.
std::string KeyCodeName(KeyCode code) {
    if (const KeyCodeEntry* entry = FindEntry(code)) return std::string(entry->name);
    // A code without a row becomes its decimal value. That text does not convert back, since
    // KeyCodeFromName matches table names only and none of them is a number.
    return std::to_string(static_cast<int>(code));
}

// Scans linearly because the table is sorted by code, not by name. The match is exact and
// case-sensitive: "A" gives KeyCode::A, while "a" matches nothing.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const KeyCodeEntry& entry : kKeyCodeTable)
        if (entry.name == name) return entry.code;
    // An unknown name yields an empty optional, which stays distinct from the text "None", a valid
    // name that returns KeyCode::None.
    return std::nullopt;
}

}  // namespace engine
