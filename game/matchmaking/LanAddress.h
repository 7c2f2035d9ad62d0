#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A host address typed for a local-network game: a numeric IPv4 address (or "localhost"), optionally
// followed by ":port". Blanks around it are ignored; anything else makes it malformed.
struct LanAddress {
    std::string host;
    std::optional<uint16_t> port;

    // The address, or nothing when `typed` is malformed (empty, a name, an octet over 255, a port
    // outside 1 to 65535, trailing characters).
    static std::optional<LanAddress> Parse(std::string_view typed);
};
