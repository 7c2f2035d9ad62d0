#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "net/NetTypes.h"
#include "net/RpcTable.h"
#include "net/Wire.h"

namespace net {

class NetworkManager;
class NetworkObject;
class NetworkVariableBase;

// Base of networked components: it sits on a NetworkObject or below one, and carries networked
// values (NetworkVariable, NetworkList members) and remote calls (NET_RPC_TABLE). The role queries
// read the App's NetworkManager; before the object is spawned IsOwner and IsSpawned are false.
class NetworkBehaviour : public engine::Behaviour {
public:
    NetworkBehaviour();
    ~NetworkBehaviour() override;

    bool IsOwner() const;
    bool IsServer() const;
    bool IsHost() const;
    bool IsClient() const;
    bool IsLocalPlayer() const;
    bool IsSpawned() const;
    bool IsOwnedByServer() const;
    ClientId OwnerClientId() const;
    ObjectId NetworkObjectId() const;
    // The object this component belongs to (the nearest NetworkObject at or above it), or null.
    NetworkObject* GetNetworkObject() const;
    NetworkManager* GetNetworkManager() const;
    // Position among the object's networked components (its address on the wire).
    uint16_t behaviourIndex() const { return index_; }

    // Spawn callbacks: values received with the spawn are already set in OnNetworkSpawn.
    virtual void OnNetworkSpawn() {}
    virtual void OnNetworkDespawn() {}
    virtual void OnGainedOwnership() {}
    virtual void OnLostOwnership() {}

    // The class's remote calls (NET_RPC_TABLE overrides this).
    virtual const RpcTable* GetRpcTable() const { return nullptr; }

    // ---- for the layer's own components (transform and animator sync) ----
    // Extra state sent with the spawn, after the variables; ReadSpawnState sees exactly those bytes.
    virtual void WriteSpawnState(Writer& /*writer*/, ClientId /*forClient*/) const {}
    virtual bool ReadSpawnState(Reader& /*reader*/) { return true; }
    // An owner-authoritative state message (SendBehaviourState on the owner). On the server `sender`
    // has been checked to be the owner; false marks the message malformed.
    virtual bool ReadBehaviourState(Reader& /*reader*/, ClientId /*sender*/) { return true; }
    // Called once per network tick while spawned, on every peer.
    virtual void OnNetworkTick() {}

    // The registered networked values, in registration order.
    const std::vector<NetworkVariableBase*>& variables() const { return variables_; }
    NetworkVariableBase* FindVariable(uint32_t nameHash) const;

    // Used by NET_RPC_SEND: sends the call to its targets and runs it here when this peer is one of
    // them. Returns false only when the body is to run because the call is being delivered.
    template <auto Method, uint32_t NameHash, class... A>
    bool RpcSendOrRun(A&&... args);

protected:
    // Owner: sends a state message to the other peers (through the server), reliable and in order.
    void SendBehaviourState(std::span<const uint8_t> state);

private:
    friend class NetworkObject;
    friend class NetworkVariableBase;
    friend class RpcDispatcher;
    friend class SpawnManager;

    const RpcDecl* FindRpcDecl(uint32_t nameHash) const;
    // Checks that the call may be sent from here; returns the writer for its parameters, or null.
    Writer* BeginRpc(const RpcDecl& decl, const RpcParams* params);
    // Sends the encoded call; true when it also runs here (with `local` as its parameters).
    bool RouteRpc(const RpcDecl& decl, const RpcParams* params, RpcParams& local);
    void RegisterVariable(NetworkVariableBase& variable);
    void UnregisterVariable(NetworkVariableBase& variable);

    mutable engine::Ref<NetworkObject> networkObject_;
    uint16_t index_ = 0;
    uint32_t executingRpc_ = 0;  // name hash of the call being delivered, until its body starts
    std::vector<NetworkVariableBase*> variables_;  // members of this object: they live as long as it
};

template <auto Method, uint32_t NameHash, class... A>
bool NetworkBehaviour::RpcSendOrRun(A&&... args) {
    if (executingRpc_ == NameHash) {
        executingRpc_ = 0;
        return false;
    }
    using Info = detail::RpcMethodInfo<decltype(Method)>;
    using Args = typename Info::Args;
    static_assert(sizeof...(A) == Info::arity, "NET_RPC_SEND: pass every parameter of the call, in order");
    const RpcDecl* decl = FindRpcDecl(NameHash);
    if (!decl) return true;
    // The targets are known before the parameters are written: they go straight into the batch.
    const RpcParams* params = nullptr;
    (detail::FindRpcParams(args, params), ...);
    Writer* writer = BeginRpc(*decl, params);
    if (!writer) return true;
    [&]<size_t... I>(std::index_sequence<I...>) {
        (detail::EncodeRpcArg<std::tuple_element_t<I, Args>>(*writer, args), ...);
    }
    (std::index_sequence_for<A...>{});
    RpcParams local;
    if (!RouteRpc(*decl, params, local)) return true;
    // This peer is a target: the body runs now, inside the send.
    auto& self = static_cast<typename Info::Class&>(*this);
    executingRpc_ = NameHash;
    [&]<size_t... I>(std::index_sequence<I...>) {
        (self.*Method)(detail::LocalRpcArg<std::tuple_element_t<I, Args>>(args, local)...);
    }
    (std::index_sequence_for<A...>{});
    executingRpc_ = 0;
    return true;
}

}  // namespace net
