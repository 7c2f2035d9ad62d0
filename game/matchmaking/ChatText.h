#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/Wire.h"

// The rules for chat text that arrives from other peers.
namespace chattext {

// Characters of one chat line; the message field holds no more, and a longer line from the network
// is cut to it.
inline constexpr size_t kMaxCharacters = 200;
// UTF-16 units a received line may hold on the wire; a longer message is dropped undecoded.
inline constexpr size_t kMaxWireUnits = 2 * kMaxCharacters;

// `text` cut to at most `maxCharacters` UTF-8 characters.
std::string Truncate(std::string_view text, size_t maxCharacters = kMaxCharacters);
// `text` made safe to show inside rich text: no '<' in it can open or close a tag.
std::string EscapeRichText(std::string_view text);

}  // namespace chattext

// A line's text as it travels: a presence byte, then a 32-bit count of UTF-16 units and the units.
struct ChatMessageText {
    std::optional<std::string> text;

    void NetSerialize(net::Writer& w) const { w.WriteUtf16String(text); }
    bool NetDeserialize(net::Reader& r) { return r.ReadUtf16String(text, chattext::kMaxWireUnits); }
};
