#pragma once

#include <string>
#include <string_view>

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
};

}  // namespace engine
