#include "game/player/PlayerManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/app/Utils.h"
#include "game/match/PlayerDataHandler.h"
#include "net/NetworkObject.h"

engine::Ref<PlayerManager>& PlayerManager::Local() {
    return engine::App::Current().Instance<PlayerManager>();
}

void PlayerManager::OnNetworkSpawn() {
    isLocal = IsOwner();
    if (isLocal) Local() = engine::Ref<PlayerManager>(*this);
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!roster) return;
    const uint64_t owner = OwnerClientId();
    if (roster->isPlayerDataExists(owner))
        UpdatePlayerName(roster->GetPlayerData(owner).playerName.ToString());
    roster->SetPlayerObject(owner, GetNetworkObject());
}

void PlayerManager::Start() {
    gameObject().SetTag(isLocal ? Utils::PLAYER_TAG : Utils::OTHER_PLAYER_TAG);
}

void PlayerManager::UpdatePlayerName(const std::string& name) {
    gameObject().SetName(name);
}

void PlayerManager::RecieveSpawnPosRpc(engine::Vector3 pos) {
    NET_RPC_SEND(RecieveSpawnPosRpc, pos);
    spawnPos = pos;
    transform().SetPosition(pos);
}

void PlayerManager::DieRpc(uint64_t cliendId) {
    NET_RPC_SEND(DieRpc, cliendId);
    if (isDead) return;
    isDead = true;
}
