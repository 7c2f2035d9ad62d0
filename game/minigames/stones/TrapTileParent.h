#pragma once

#include <vector>

#include "engine/Coroutine.h"
#include "game/minigames/CountedList.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

class TrapTile;

// A grid of trap tiles: its children are the rows, theirs the tiles. The host draws the safe path
// and tells every peer once every peer has the map loaded.
class TrapTileParent : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(TrapTileParent, NET_RPC(ReceiveFlagRpc, net::Target::ClientsAndHost, net::From::Server))

    float Noise = 0;  // chance of each tile off the path being safe too

    // Host to every peer: entry i is tile i % cols of row i / cols (true: safe). Entries beyond the
    // grid are ignored.
    void ReceiveFlagRpc(const TileFlagList& list);
    // Tile `col` of row `row`, or null outside the grid.
    TrapTile* Tile(int row, int col) const;
    int Rows() const;
    int Cols() const;  // the tiles of the first row

    void OnNetworkSpawn() override;

private:
    engine::Coroutine SendLayoutWhenLoaded();
};
