#pragma once

#include <cstdint>
#include <string>

#include "engine/Ref.h"
#include "engine/math/Vector3.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

// The networked player character. Every peer holds a copy of every player's character: the copy a
// peer owns is its local player (tagged "Player"), every other copy is remote ("Other Player").
// (Movement, health, ragdoll and spectating come with the character work; this is what the match
// core needs: tags, the spawn position, the roster registration and the death notice.)
class PlayerManager : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(PlayerManager, NET_RPC(RecieveSpawnPosRpc, net::Target::Owner, net::From::Server),
                  NET_RPC(DieRpc, net::Target::ClientsAndHost, net::From::Server))

    // This App's own character, while it exists.
    static engine::Ref<PlayerManager>& Local();

    bool isLocal = false;
    bool isDead = false;  // never returns to false for this copy
    engine::Vector3 spawnPos;

    // Sets the object's name (and name tag) to the player's name.
    void UpdatePlayerName(const std::string& name);

    // Host to the owner: where the character was spawned.
    void RecieveSpawnPosRpc(engine::Vector3 pos);
    // Host to every peer: the player died.
    void DieRpc(uint64_t cliendId);

    void OnNetworkSpawn() override;
    void Start() override;
};
