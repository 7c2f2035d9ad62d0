#pragma once

#include <cstdint>
#include <vector>

#include "engine/Coroutine.h"
#include "game/minigames/CountedList.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

class SteppingStonesPair;

// The stone pairs among its children, in hierarchy order. The host draws which stone of each pair is
// rigged and tells every peer once every peer has the map loaded, so a peer that loads late still
// learns the layout.
class SteppingStonesHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(SteppingStonesHandler,
                  NET_RPC(GetIndexesRpc, net::Target::ClientsAndHost, net::From::Server))

    // Host to every peer: entry i rigs stone 1 (0) or stone 2 (1) of pair i. Entries beyond the pairs
    // and other values rig nothing.
    void GetIndexesRpc(const RiggedIndexList& list);
    // 0 rigs stone 1 of the pair, 1 stone 2, anything else nothing.
    static void RigStone(SteppingStonesPair& pair, int32_t index);

    const std::vector<SteppingStonesPair*>& Pairs();

    void Start() override;

private:
    engine::Coroutine SendLayoutWhenLoaded();

    std::vector<SteppingStonesPair*> pairs_;
    bool pairsFound_ = false;
};
