/*
 * Connects a component to its NetworkObject and, through that, to the NetworkManager. Ownership
 * and spawn queries go to the object, role queries to the manager, and each has a fixed answer
 * when its source is absent. Sending builds on the same lookups: RpcSendOrRun calls FindRpcDecl,
 * BeginRpc and RouteRpc in that order, while SendBehaviourState addresses its message by object id
 * and component index.
 */
#include "net/NetworkBehaviour.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Assert.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkVariable.h"
#include "net/RpcDispatcher.h"

namespace net {

NetworkBehaviour::NetworkBehaviour() = default;

NetworkBehaviour::~NetworkBehaviour() {
    // Variables are members of the derived class and are gone by now; only their pointers remain.
    variables_.clear();
}

// Keeps the first object found and does not search the parents again while that reference
// resolves. A failed search is not remembered, so the next call tries again.
NetworkObject* NetworkBehaviour::GetNetworkObject() const {
    if (NetworkObject* o = networkObject_.Get()) return o;
    NetworkObject* found = gameObject().GetComponentInParent<NetworkObject>();
    if (found) networkObject_ = engine::Ref<NetworkObject>(*found);
    return found;
}

// The singleton fallback lets role queries such as IsServer work on a component that has no
// NetworkObject.
NetworkManager* NetworkBehaviour::GetNetworkManager() const {
    if (NetworkObject* o = GetNetworkObject()) return o->GetNetworkManager();
    return NetworkManager::Singleton();
}

bool NetworkBehaviour::IsSpawned() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsSpawned();
}

bool NetworkBehaviour::IsOwner() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsOwner();
}

bool NetworkBehaviour::IsServer() const {
    NetworkManager* m = GetNetworkManager();
    return m && m->IsServer();
}

bool NetworkBehaviour::IsHost() const {
    NetworkManager* m = GetNetworkManager();
    return m && m->IsHost();
}

bool NetworkBehaviour::IsClient() const {
    NetworkManager* m = GetNetworkManager();
    return m && m->IsClient();
}

bool NetworkBehaviour::IsLocalPlayer() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsLocalPlayer();
}

// Having no object counts as server-owned, in line with OwnerClientId, which then returns
// ServerClientId.
bool NetworkBehaviour::IsOwnedByServer() const {
    NetworkObject* o = GetNetworkObject();
    return !o || o->IsOwnedByServer();
}

ClientId NetworkBehaviour::OwnerClientId() const {
    NetworkObject* o = GetNetworkObject();
    return o ? o->OwnerClientId() : ServerClientId;
}

ObjectId NetworkBehaviour::NetworkObjectId() const {
    NetworkObject* o = GetNetworkObject();
    return o ? o->NetworkObjectId() : 0;
}

NetworkVariableBase* NetworkBehaviour::FindVariable(uint32_t nameHash) const {
    for (NetworkVariableBase* v : variables_)
        if (v->nameHash() == nameHash) return v;
    return nullptr;
}

// Names are compared by hash, so two different names with the same hash also trip the assertion.
// FindVariable returns the first match, which would hide the second variable.
void NetworkBehaviour::RegisterVariable(NetworkVariableBase& variable) {
    ENGINE_ASSERT(!FindVariable(variable.nameHash()), "two networked values of one component share a name");
    variables_.push_back(&variable);
}

void NetworkBehaviour::UnregisterVariable(NetworkVariableBase& variable) {
    std::erase(variables_, &variable);
}

// RpcSendOrRun treats null as handled: the call is neither sent nor run.
const RpcDecl* NetworkBehaviour::FindRpcDecl(uint32_t nameHash) const {
    const RpcTable* table = GetRpcTable();
    const RpcDecl* decl = table ? table->FindByName(nameHash) : nullptr;
    ENGINE_ASSERT(decl, "remote call is missing from its class's NET_RPC_TABLE");
    return decl;
}

// Null makes RpcSendOrRun stop before encoding, so the body does not run locally either.
Writer* NetworkBehaviour::BeginRpc(const RpcDecl& decl, const RpcParams* params) {
    NetworkManager* m = GetNetworkManager();
    if (!m || !IsSpawned()) {
        app().log().Warning("RemoteCall: " + std::string(decl.name) + " on '" + gameObject().name() +
                            "' was not sent: the object is not spawned");
        return nullptr;
    }
    return m->Calls().Begin(*this, decl, params);
}

// RpcSendOrRun gets here only after BeginRpc returned a writer, which needs a manager; hence no
// null check.
bool NetworkBehaviour::RouteRpc(const RpcDecl& decl, const RpcParams* params, RpcParams& local) {
    return GetNetworkManager()->Calls().Route(*this, decl, params, local);
}

void NetworkBehaviour::SendBehaviourState(std::span<const uint8_t> state) {
    NetworkManager* m = GetNetworkManager();
    NetworkObject* o = GetNetworkObject();
    // A call from a peer that is not the owner, or before the spawn, is dropped silently.
    if (!m || !o || !o->IsSpawned() || !IsOwner()) return;
    Writer& w = m->Context().Scratch();
    // The object id and component index go first, as the address of the component the state
    // belongs to.
    w.WriteVarUInt(o->NetworkObjectId());
    w.WriteVarUInt(index_);
    w.WriteBytes(state);
    if (m->IsServer()) {
        // The excluded id 0 is ServerClientId, the host's own client, which shares this peer's
        // state already.
        m->Context().SendToSynchronizedClientsExcept(Channel::Reliable, MessageKind::BehaviourState, w.Data(),
                                                     0);
    } else {
        m->Context().SendToServer(Channel::Reliable, MessageKind::BehaviourState, w.Data());
    }
}

}  // namespace net
