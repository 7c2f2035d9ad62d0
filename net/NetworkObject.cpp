/*
 * Holds an object's network identity and passes spawn, despawn and ownership requests on to the
 * session's SpawnManager. Awake notes where the object came from and queues it with the
 * NetworkSystem, which later decides whether a scene placed it. The three spawn calls meet in
 * SpawnThrough, which refuses when no session runs and leaves the remaining checks to
 * SpawnManager. CollectBehaviours builds the numbered list that BehaviourAt looks up.
 */
#include "net/NetworkObject.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/log/Log.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkSystem.h"
#include "net/SpawnManager.h"

namespace net {

NetworkObject::NetworkObject() = default;
NetworkObject::~NetworkObject() = default;

NetworkManager* NetworkObject::GetNetworkManager() const {
    // Kept once found: every remote call, value change and state goes through here. The App's
    // manager only changes after the old one is destroyed, which empties the reference.
    if (NetworkManager* m = manager_.Get()) return m;
    NetworkSystem* system = app().FindSystem<NetworkSystem>();
    NetworkManager* found = system ? system->manager() : nullptr;
    if (found) manager_ = engine::Ref<NetworkManager>(*found);
    return found;
}

void NetworkObject::Awake() {
    // Both values are recorded now because NetworkSystem::Classify runs later and builds the id of
    // a placed object from them.
    awakeSceneName_ = gameObject().scene().name();
    sceneSerial_ = gameObject().sceneSerial();
    NetworkSystem::Of(app()).OnObjectAwake(*this);
}

void NetworkObject::OnDestroy() {
    if (!spawned_) return;
    if (NetworkManager* m = GetNetworkManager()) m->Spawning().OnObjectDestroyed(*this);
}

// The last test lets a server that is not itself a client own what ServerClientId holds; with any
// other id the peer must be a client.
bool NetworkObject::IsOwner() const {
    NetworkManager* m = GetNetworkManager();
    return spawned_ && m && m->IsListening() && owner_ == m->LocalClientId() &&
           (m->IsClient() || owner_ == ServerClientId);
}

bool NetworkObject::IsLocalPlayer() const {
    return isPlayerObject_ && IsOwner();
}

// Null both for an index past the end and for a component destroyed since it was collected, so
// callers need one check.
NetworkBehaviour* NetworkObject::BehaviourAt(size_t index) const {
    return index < behaviours_.size() ? behaviours_[index].Get() : nullptr;
}

static SpawnResult SpawnThrough(NetworkObject& object, ClientId owner, bool destroyWithScene, bool player) {
    NetworkManager* m = object.GetNetworkManager();
    if (!m || !m->IsListening()) {
        object.app().log().Warning("NetworkObject: '" + object.gameObject().name() +
                                   "' cannot spawn: no session runs");
        return SpawnResult::NotListening;
    }
    return m->Spawning().Spawn(object, owner, destroyWithScene, player);
}

SpawnResult NetworkObject::Spawn(bool destroyWithScene) {
    return SpawnThrough(*this, ServerClientId, destroyWithScene, false);
}

SpawnResult NetworkObject::SpawnWithOwnership(ClientId owner, bool destroyWithScene) {
    return SpawnThrough(*this, owner, destroyWithScene, false);
}

SpawnResult NetworkObject::SpawnAsPlayerObject(ClientId owner, bool destroyWithScene) {
    return SpawnThrough(*this, owner, destroyWithScene, true);
}

void NetworkObject::Despawn(bool destroy) {
    NetworkManager* m = GetNetworkManager();
    if (!spawned_ || !m) {
        // With no spawn to undo, the destroy is purely local and needs no server role; the pending
        // test avoids asking for it twice.
        if (destroy && !IsDestroyPending()) app().Destroy(gameObject());
        return;
    }
    if (!m->IsServer()) {
        app().log().Warning("NetworkObject: only the server despawns ('" + gameObject().name() + "')");
        return;
    }
    m->Spawning().Despawn(*this, destroy);
}

bool NetworkObject::ChangeOwnership(ClientId newOwner) {
    NetworkManager* m = GetNetworkManager();
    if (!spawned_ || !m || !m->IsServer()) {
        app().log().Warning("NetworkObject: only the server changes the owner of a spawned object ('" +
                            gameObject().name() + "')");
        return false;
    }
    return m->Spawning().ChangeOwnership(*this, newOwner);
}

void NetworkObject::CollectBehaviours() {
    behaviours_.clear();
    CollectFrom(gameObject(), true);
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        NetworkBehaviour* b = behaviours_[i].Get();
        b->networkObject_ = engine::Ref<NetworkObject>(*this);
        b->index_ = uint16_t(i);
    }
}

// Walks depth first, a parent's components before those of its children: A and B on the root and C
// on a child get the indices 0, 1 and 2. Peers must build the same hierarchy, or an index names
// different components. A component about to be destroyed takes no index.
void NetworkObject::CollectFrom(engine::GameObject& object, bool root) {
    // A child with its own NetworkObject is a separate networked object.
    if (!root && object.GetComponent<NetworkObject>()) return;
    for (const auto& c : object.components())
        if (auto* b = dynamic_cast<NetworkBehaviour*>(c.get()); b && !b->IsDestroyPending())
            behaviours_.emplace_back(*b);
    for (engine::Transform* child : object.transform().children()) CollectFrom(child->gameObject(), false);
}

}  // namespace net
