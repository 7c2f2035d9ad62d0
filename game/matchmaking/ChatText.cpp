#include "game/matchmaking/ChatText.h"

namespace chattext {

std::string Truncate(std::string_view text, size_t maxCharacters) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++characters > maxCharacters) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::string EscapeRichText(std::string_view text) {
    // A zero-width space after each '<' keeps it from starting a tag ("</noparse>" included), while
    // the reader still sees the text as typed.
    static constexpr std::string_view kZeroWidthSpace = "\u200B";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '<') out += kZeroWidthSpace;
    }
    return out;
}

}  // namespace chattext
