/*
 * Splits typed text into a host and an optional port and checks both, returning either a complete
 * address or nothing.
 */
#include "game/matchmaking/LanAddress.h"

#include <arpa/inet.h>

#include <charconv>

std::optional<LanAddress> LanAddress::Parse(std::string_view typed) {
    const size_t first = typed.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    // The earlier blank check means a non-blank character exists, so this second search can't
    // fail.
    typed = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);

    LanAddress address;
    std::string_view host = typed;
    // Splitting at the last colon turns "localhost:7777" into host "localhost" and port 7777;
    // without a colon, port stays unset.
    if (const size_t colon = typed.rfind(':'); colon != std::string_view::npos) {
        host = typed.substr(0, colon);
        const std::string_view portText = typed.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // Requiring `end` at the end of the text rejects "77x", where from_chars would stop after
        // 77.
        if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
            value == 0 || value > 65535)
            return std::nullopt;
        address.port = uint16_t(value);
    }
    if (host == "localhost") {
        address.host = std::string(host);
        return address;
    }
    // Four decimal octets exactly; inet_pton refuses short forms, leading blanks and octets over 255.
    in_addr parsed{};
    const std::string hostText(host);
    if (inet_pton(AF_INET, hostText.c_str(), &parsed) != 1) return std::nullopt;
    address.host = hostText;
    return address;
}
