/*
 * Converts colours to hex text and back through 8-bit channels, two digits per channel with the
 * high digit first.
 */
#include "engine/math/ColorUtility.h"

namespace engine {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ColorUtility::ToHtmlStringRGB(const Color& color) {
    const Color32 c(color);
    std::string text(6, '0');
    const uint8_t channels[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        // A channel of 235 is 14 * 16 + 11, so it becomes 'E' followed by 'B'.
        text[2 * i] = kHexDigits[channels[i] >> 4];
        text[2 * i + 1] = kHexDigits[channels[i] & 0xF];
    }
    return text;
}

bool ColorUtility::TryParseHtmlString(std::string_view text, Color& color) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    uint8_t channels[4] = {0, 0, 0, 255};
    // Seven characters give three rounds and nine give four, so without alpha digits channels[3]
    // keeps its 255.
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        const int high = HexValue(text[1 + 2 * i]);
        const int low = HexValue(text[2 + 2 * i]);
        if (high < 0 || low < 0) return false;
        channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    // Written only after every digit has parsed.
    color = Color32(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

}  // namespace engine
