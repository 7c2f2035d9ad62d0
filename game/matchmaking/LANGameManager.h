#pragma once

#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace engine {
class InputField;
}
namespace net {
class NetworkManager;
}

// Hosts a session on the local network at this device's IPv4 address, or joins one at an address
// the player types, with no lobby or relay service. Remembers the last address and name.
class LANGameManager : public engine::Behaviour {
public:
    static constexpr const char* LAST_IP_KEY = "LastIP";
    static constexpr const char* LAST_USERNAME_KEY = "LastUsername";
    static constexpr const char* INVALID_ADDRESS_TEXT = "Invalid IP address!";

    // Per-App value: the address in use.
    static std::string& currentIP();

    engine::Ref<net::NetworkManager> networkManager;
    engine::Ref<engine::InputField> IP_Text_Field;
    engine::Ref<engine::InputField> Username_Text_Field;
    int32_t maxPlayers = 20;

    void Start() override;

    // Each returns whether the session started.
    bool StartHost();
    bool StartClient();
    void SetPlayerName();
    // This device's first IPv4 address in the resolver's order; throws std::runtime_error when the
    // device has none (StartHost then shows the message and starts nothing).
    virtual std::string GetLocalIPAddress();

private:
    // Points the transport at `host` (and `port` when given).
    void SetTransportAddress(const std::string& host, int port);
};
