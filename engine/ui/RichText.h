#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/math/Color.h"

namespace engine {

// The rich-text tags that text labels understand: <b>, <i>, <u>, <color=...>, <size=...> with their
// closing tags, <noparse>...</noparse> (contents shown literally) and <sprite=...> / <sprite ...>
// (an inline icon). Tag names are case-insensitive. Anything else that looks like a tag, and a '<'
// without a closing '>', is ordinary text.
struct RichText {
    RichText() = delete;

    // What an inline sprite counts as in the visible text (U+FFFC, the object replacement
    // character, UTF-8 encoded).
    static constexpr std::string_view kSpritePlaceholder = "\xEF\xBF\xBC";

    // The visible text: tags removed, noparse contents kept literally, each sprite replaced by
    // kSpritePlaceholder.
    static std::string StripTags(std::string_view text);

    // The style the tags give a run of visible text: the innermost <color> and <size> in force.
    struct Style {
        bool hasColor = false;
        Color color;
        float size = 0;  // 0: the label's own size
        bool bold = false, italic = false, underline = false;
    };
    // Calls `visit` with each run of visible text (as StripTags shows it, sprites as
    // kSpritePlaceholder) and its style, in order. Tags nest up to kMaxDepth deep; deeper colour and
    // size tags are ignored. Allocates nothing itself.
    static constexpr int kMaxDepth = 8;
    static void ForEachRun(std::string_view text,
                           const std::function<void(std::string_view run, const Style& style)>& visit);
};

}  // namespace engine
