#pragma once

#include "game/match/PlayerData.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

// Applies one player record to the object it sits on, on every peer: its name and its looks. Used to
// dress objects that are not the player's own, such as the winner's avatar.
class DataManager : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(DataManager, NET_RPC(CopyPlayerDataRpc, net::Target::ClientsAndHost, net::From::Server))

    void CopyPlayerDataRpc(const PlayerData& data);
};
