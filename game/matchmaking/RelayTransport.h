#pragma once

#include <cstdint>
#include <vector>

#include "services/RelayService.h"

namespace net {
class Transport;
}

// Points the session's transport at the endpoint a relay allocation names, for the given connection
// type. UDP transports take the relay data; the in-memory one of tests listens on, or connects to,
// the endpoint's text. A joining client passes the host's connection data. Returns false when the
// allocation has no such endpoint.
[[nodiscard]] bool ApplyRelayData(net::Transport* transport, const services::Allocation& allocation,
                                  bool isHost, const char* connectionType,
                                  const std::vector<uint8_t>& hostConnectionData = {});
