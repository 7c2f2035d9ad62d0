/*
 * Has the host draw which tiles of the grid are safe and every peer copy the flags onto its own
 * tiles. The flags travel as one flat list, row after row, so host and peers need the same column
 * count for an entry to land on the same tile. The draw starts when the object spawns on the
 * network.
 */
#include "game/minigames/stones/TrapTileParent.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/match/NetworkGameManager.h"
#include "game/minigames/stones/SafePath.h"
#include "game/minigames/stones/TrapTile.h"

int TrapTileParent::Rows() const {
    return static_cast<int>(transform().childCount());
}

int TrapTileParent::Cols() const {
    return Rows() > 0 ? static_cast<int>(transform().GetChild(0)->childCount()) : 0;
}

TrapTile* TrapTileParent::Tile(int row, int col) const {
    if (row < 0 || col < 0 || row >= Rows()) return nullptr;
    engine::Transform* rowTransform = transform().GetChild(static_cast<size_t>(row));
    // Checked against this row's own length, since a row may be shorter than the first one.
    if (col >= static_cast<int>(rowTransform->childCount())) return nullptr;
    return rowTransform->GetChild(static_cast<size_t>(col))->gameObject().GetComponent<TrapTile>();
}

void TrapTileParent::OnNetworkSpawn() {
    if (IsServer()) StartCoroutine(SendLayoutWhenLoaded());
}

engine::Coroutine TrapTileParent::SendLayoutWhenLoaded() {
    std::vector<bool> flags = DrawSafePath(Rows(), Cols(), Noise, app().random());
    // A call for an object a peer has not loaded yet is dropped there.
    if (NetworkGameManager* manager = NetworkGameManager::Instance().Get()) {
        engine::Ref<NetworkGameManager> match(*manager);
        co_await engine::WaitUntil([match] { return !match || match->allClientsLoadedScene; });
    }
    ReceiveFlagRpc(TileFlagList{std::move(flags)});
}

void TrapTileParent::ReceiveFlagRpc(const TileFlagList& list) {
    NET_RPC_SEND(ReceiveFlagRpc, list);
    const int cols = Cols();
    // Zero columns must leave here, as the index is divided by cols below.
    if (!list.values || cols <= 0) return;
    // With 4 columns, entry 6 is row 1, column 2.
    for (size_t i = 0; i < list.values->size(); ++i)
        if (TrapTile* tile = Tile(static_cast<int>(i / cols), static_cast<int>(i % cols)))
            tile->isSafe = (*list.values)[i];
}
