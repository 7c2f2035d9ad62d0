#include "game/minigames/items/Item.h"

#include "net/NetworkObject.h"

Item::Item()
    : holderIdVariable(this, "holderIdVariable", 0, net::ReadPermission::Everyone,
                       net::WritePermission::Server) {}

void Item::SetHolder(uint64_t clientId) {
    if (!IsServer()) return;
    holderID = clientId;
    holderIdVariable.SetValue(clientId);
    if (IsSpawned())
        if (net::NetworkObject* object = GetNetworkObject()) (void)object->ChangeOwnership(clientId);
}
