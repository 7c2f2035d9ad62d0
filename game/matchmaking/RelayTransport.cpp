/*
 * Finds the allocation's endpoint for the connection type, then uses dynamic_cast to pick how the
 * concrete transport receives it.
 */
#include "game/matchmaking/RelayTransport.h"

#include <string>

#include "net/EnetTransport.h"
#include "net/MemoryTransport.h"

bool ApplyRelayData(net::Transport* transport, const services::Allocation& allocation, bool isHost,
                    const char* connectionType, const std::vector<uint8_t>& hostConnectionData) {
    const services::RelayServerEndpoint* endpoint = services::FindEndpoint(allocation, connectionType);
    // The lookup comes before any write, so a failed call leaves the transport as it was.
    if (!endpoint) return false;
    if (auto* udp = dynamic_cast<net::EnetTransport*>(transport)) {
        net::RelayServerData data;
        data.host = endpoint->host;
        data.port = endpoint->port;
        data.allocationId.assign(allocation.allocationId.begin(), allocation.allocationId.end());
        data.key = allocation.key;
        data.connectionData = allocation.connectionData;
        data.hostConnectionData = hostConnectionData;
        data.isHost = isHost;
        data.connectionType = connectionType;
        data.bindThroughRelay = allocation.relayed;
        udp->SetRelayServerData(data);
    } else if (auto* memory = dynamic_cast<net::MemoryTransport*>(transport)) {
        // Host "relay" and port 7777 become "relay:7777".
        memory->SetAddress(endpoint->host + ":" + std::to_string(endpoint->port));
    }
    // True means the endpoint was found: a null transport, or one of neither type, is left
    // untouched and still gives true.
    return true;
}
