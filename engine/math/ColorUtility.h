#pragma once

#include <string>
#include <string_view>

#include "engine/math/Color.h"

namespace engine {

// Colours as HTML-style hex texts.
struct ColorUtility {
    ColorUtility() = delete;

    // "RRGGBB", upper-case hex, no '#'; channels clamped and rounded to 8 bits, alpha ignored.
    static std::string ToHtmlStringRGB(const Color& color);
    // Parses "#RRGGBB" (alpha 1) or "#RRGGBBAA", hex digits of either case. On any other text
    // returns false and leaves color unchanged.
    [[nodiscard]] static bool TryParseHtmlString(std::string_view text, Color& color);
};

}  // namespace engine
