/*
 * On the host, draws a number for each stone pair and sends the list to every peer, which marks
 * the chosen stones as rigged. Start launches the coroutine that waits and sends, and the RPC
 * applies the list to the receiver's own pairs. Entries are matched by position alone, so the
 * order of the pairs must be the same on every peer.
 */
#include "game/minigames/stones/SteppingStonesHandler.h"

#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "game/app/Utils.h"
#include "game/match/NetworkGameManager.h"
#include "game/minigames/stones/SteppingStone.h"
#include "game/minigames/stones/SteppingStonesPair.h"

const std::vector<SteppingStonesPair*>& SteppingStonesHandler::Pairs() {
    // The search runs once; pairs added below this object later are not picked up.
    if (!pairsFound_) {
        gameObject().GetComponentsInChildren(pairs_, true);
        pairsFound_ = true;
    }
    return pairs_;
}

void SteppingStonesHandler::Start() {
    if (IsServer()) StartCoroutine(SendLayoutWhenLoaded());
}

engine::Coroutine SteppingStonesHandler::SendLayoutWhenLoaded() {
    std::vector<int32_t> rigged;
    // For three pairs the draw might be 1, 0, 1: second stone, first stone, second stone.
    for (size_t i = 0; i < Pairs().size(); ++i) rigged.push_back(app().random().Range(0, 2));
    // A call for an object a peer has not loaded yet is dropped there.
    NetworkGameManager* manager = NetworkGameManager::Instance().Get();
    if (manager) {
        engine::Ref<NetworkGameManager> match(*manager);
        co_await engine::WaitUntil([match] { return !match || match->allClientsLoadedScene; });
    }
    GetIndexesRpc(RiggedIndexList{std::move(rigged)});
}

void SteppingStonesHandler::GetIndexesRpc(const RiggedIndexList& list) {
    NET_RPC_SEND(GetIndexesRpc, list);
    if (!list.values) return;
    const std::vector<SteppingStonesPair*>& pairs = Pairs();
    for (size_t i = 0; i < list.values->size() && i < pairs.size(); ++i) {
        const int32_t index = (*list.values)[i];
        Utils::DebugLog("Rigged index " + std::to_string(index));
        RigStone(*pairs[i], index);
    }
}

void SteppingStonesHandler::RigStone(SteppingStonesPair& pair, int32_t index) {
    SteppingStone* stone = index == 0   ? pair.steppingStone_1.Get()
                           : index == 1 ? pair.steppingStone_2.Get()
                                        : nullptr;
    // The flag is only ever set here, so a second list would add rigged stones, not replace the
    // first layout.
    if (stone) stone->isRigged = true;
}
