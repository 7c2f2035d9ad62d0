#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "net/NetTypes.h"

namespace net {

class NetworkBehaviour;
class NetworkManager;

enum class SpawnResult {
    Ok,
    NotServer,     // only the server spawns
    NotListening,  // no session runs
    AlreadySpawned,
    UnknownClient,  // the owner is not connected (for example it has just left)
    NotSpawnable,   // neither placed in a scene nor instantiated from a registered network template
};

// Makes an object (with its children) networked: the server spawns it on every peer, gives it an
// owner, and replicates the NetworkBehaviours below it (its variables, lists and remote calls).
//
// Objects placed in a scene (including scene objects later kept across loads) are matched between
// peers by a stable id made from the scene's name and the object's place in the scene build; objects
// instantiated from a template are recreated on the other peers from the template's name, which must
// be registered with NetworkManager::AddNetworkPrefab.
class NetworkObject : public engine::Behaviour {
public:
    NetworkObject();
    ~NetworkObject() override;

    // Server: spawns the object owned by the server. destroyWithScene: the object goes when a
    // networked scene load replaces its scene (otherwise it is kept across the load). The spawn
    // callbacks (OnNetworkSpawn) run inside this call.
    [[nodiscard]] SpawnResult Spawn(bool destroyWithScene = false);
    [[nodiscard]] SpawnResult SpawnWithOwnership(ClientId owner, bool destroyWithScene = false);
    // As SpawnWithOwnership, and registers the object as the client's player object.
    [[nodiscard]] SpawnResult SpawnAsPlayerObject(ClientId owner, bool destroyWithScene = false);
    // Server: despawns on every peer and, with `destroy`, destroys the object. Safe on an object that
    // is not spawned (or is already being destroyed).
    void Despawn(bool destroy = true);
    // Server: gives the object to another client (OnLostOwnership / OnGainedOwnership follow on the
    // peers concerned). False for unknown clients or an object that is not spawned.
    bool ChangeOwnership(ClientId newOwner);
    void RemoveOwnership() { (void)ChangeOwnership(ServerClientId); }

    bool IsSpawned() const { return spawned_; }
    ObjectId NetworkObjectId() const { return id_; }
    ClientId OwnerClientId() const { return owner_; }
    bool IsOwner() const;
    bool IsOwnedByServer() const { return owner_ == ServerClientId; }
    bool IsPlayerObject() const { return isPlayerObject_; }
    bool IsLocalPlayer() const;
    bool IsSceneObject() const { return sceneObject_; }
    bool DestroyWithScene() const { return destroyWithScene_; }
    // Kept (and handed to the server) when its owner disconnects, instead of being despawned.
    bool DontDestroyWithOwner = false;

    // The networked components of this object and of its children that have no NetworkObject of
    // their own, in a stable order (the index is their address on the wire). Collected at spawn.
    const std::vector<engine::Ref<NetworkBehaviour>>& behaviours() const { return behaviours_; }
    NetworkBehaviour* BehaviourAt(size_t index) const;
    // The stable id that matches this object between peers (scene place or template name).
    uint64_t GlobalObjectIdHash() const { return globalHash_; }
    NetworkManager* GetNetworkManager() const;

    void Awake() override;
    void OnDestroy() override;

private:
    mutable engine::Ref<NetworkManager> manager_;  // found on first use
    friend class SpawnManager;
    friend class NetworkSystem;

    void CollectBehaviours();
    void CollectFrom(engine::GameObject& object, bool root);

    ObjectId id_ = 0;
    ClientId owner_ = ServerClientId;
    bool spawned_ = false;
    bool isPlayerObject_ = false;
    bool destroyWithScene_ = false;
    bool sceneObject_ = false;
    bool classified_ = false;
    uint64_t globalHash_ = 0;
    std::string awakeSceneName_;
    uint32_t sceneSerial_ = 0;
    std::vector<engine::Ref<NetworkBehaviour>> behaviours_;
};

}  // namespace net
