/*
 * Checks that key codes keep fixed numbers and names and that conversion works in both directions.
 * A hand-written table is compared entry by entry, then the full list from AllKeyCodes is checked
 * for order, unique names and round trips. The last test looks outside that list: an undefined
 * value still gets a text, while an undefined name gives no code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/input/KeyCode.h"

namespace engine {
namespace {

// The name serves twice: as the text expected from KeyCodeName and as the input for
// KeyCodeFromName.
struct KeyCase {
    KeyCode code;
    int value;
    const char* name;
};

// Values that stored bindings and reserved-key lists depend on.
const KeyCase kKeyCases[] = {
    {KeyCode::None, 0, "None"},
    {KeyCode::Backspace, 8, "Backspace"},
    {KeyCode::Tab, 9, "Tab"},
    {KeyCode::Return, 13, "Return"},
    {KeyCode::Escape, 27, "Escape"},
    {KeyCode::Space, 32, "Space"},
    {KeyCode::Comma, 44, "Comma"},
    {KeyCode::Alpha0, 48, "Alpha0"},
    {KeyCode::Alpha1, 49, "Alpha1"},
    {KeyCode::Alpha9, 57, "Alpha9"},
    {KeyCode::A, 97, "A"},
    {KeyCode::C, 99, "C"},
    {KeyCode::D, 100, "D"},
    {KeyCode::E, 101, "E"},
    {KeyCode::S, 115, "S"},
    {KeyCode::W, 119, "W"},
    {KeyCode::Z, 122, "Z"},
    {KeyCode::Delete, 127, "Delete"},
    {KeyCode::Keypad0, 256, "Keypad0"},
    {KeyCode::KeypadEnter, 271, "KeypadEnter"},
    {KeyCode::UpArrow, 273, "UpArrow"},
    {KeyCode::DownArrow, 274, "DownArrow"},
    {KeyCode::RightArrow, 275, "RightArrow"},
    {KeyCode::LeftArrow, 276, "LeftArrow"},
    {KeyCode::Insert, 277, "Insert"},
    {KeyCode::PageDown, 281, "PageDown"},
    {KeyCode::F1, 282, "F1"},
    {KeyCode::F15, 296, "F15"},
    {KeyCode::Numlock, 300, "Numlock"},
    {KeyCode::RightShift, 303, "RightShift"},
    {KeyCode::LeftShift, 304, "LeftShift"},
    {KeyCode::RightControl, 305, "RightControl"},
    {KeyCode::LeftControl, 306, "LeftControl"},
    {KeyCode::RightAlt, 307, "RightAlt"},
    {KeyCode::LeftAlt, 308, "LeftAlt"},
    {KeyCode::Mouse0, 323, "Mouse0"},
    {KeyCode::Mouse1, 324, "Mouse1"},
    {KeyCode::Mouse6, 329, "Mouse6"},
};

TEST(KeyCodeTest, ValuesAndNamesMatchTheClassicNumbering) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        // The number is written out in the table rather than taken from the enum, so a renumbered
        // enumerator fails here even when its name still round-trips.
        EXPECT_EQ(static_cast<int>(c.code), c.value);
        EXPECT_EQ(KeyCodeName(c.code), c.name);
        EXPECT_EQ(KeyCodeFromName(c.name), c.code);
        EXPECT_TRUE(IsKnownKeyCode(c.code));
    }
}

TEST(KeyCodeTest, AllKeyCodesAscendWithUniqueRoundTrippingNames) {
    const auto all = AllKeyCodes();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), KeyCode::None);
    EXPECT_EQ(all.back(), KeyCode::Mouse6);
    // is_sorted asks whether a later element compares before its predecessor. With <= that is also
    // true for equal neighbours, so a repeated value such as 8, 8 fails and the list must rise
    // strictly.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](KeyCode a, KeyCode b) {
        return static_cast<int>(a) <= static_cast<int>(b);
    }));
    std::set<std::string> names;
    for (KeyCode code : all) {
        const std::string name = KeyCodeName(code);
        EXPECT_EQ(KeyCodeFromName(name), code) << name;
        EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
    }
    // Every table case is listed.
    for (const KeyCase& c : kKeyCases)
        EXPECT_NE(std::find(all.begin(), all.end(), c.code), all.end()) << c.name;
}

TEST(KeyCodeTest, UndefinedValuesAndNames) {
    // Stored bindings are unchecked integers: gaps in the numbering show as numbers.
    EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(314)), "314");
    EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(999)), "999");
    EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(-1)), "-1");
    EXPECT_FALSE(IsKnownKeyCode(static_cast<KeyCode>(65)));  // upper-case letters are not key codes
    EXPECT_EQ(KeyCodeFromName("space"), std::nullopt);       // names are case-sensitive
    EXPECT_EQ(KeyCodeFromName(""), std::nullopt);
    // The numeric fallback works one way only: 999 is named "999", but that text is not turned
    // back into a code.
    EXPECT_EQ(KeyCodeFromName("999"), std::nullopt);
}

}  // namespace
}  // namespace engine
