#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Ref.h"
#include "net/MessageKind.h"
#include "net/NetTypes.h"
#include "net/NetworkObject.h"
#include "net/Transport.h"
#include "net/Wire.h"

namespace engine {
class Scene;
}

namespace net {

class NetworkManager;
class SessionContext;

// The registry of spawned objects of one session: ids, owners, player objects; spawn, despawn and
// ownership changes on the server and their application on clients; the spawn records that carry an
// object's values to a peer; and messages held for objects a peer has not spawned yet.
class SpawnManager {
public:
    SpawnManager(NetworkManager& manager, SessionContext& session) : manager_(manager), session_(session) {}

    NetworkObject* Find(ObjectId id) const;
    // Spawned objects in spawn order.
    template <class F>
    void ForEachSpawned(F&& fn) const {
        for (const auto& ref : spawned_)
            if (NetworkObject* o = ref.Get()) fn(*o);
    }
    size_t spawnedCount() const { return index_.size(); }
    NetworkObject* PlayerObject(ClientId clientId) const;

    // ---- server ----
    SpawnResult Spawn(NetworkObject& object, ClientId owner, bool destroyWithScene, bool playerObject);
    void Despawn(NetworkObject& object, bool destroy);
    bool ChangeOwnership(NetworkObject& object, ClientId newOwner);
    // Registers every scene-placed object (of `onlyScene`, or of the active and persistent scenes)
    // that is not spawned yet, without announcing it or running its callbacks (FinishSpawn does).
    void PrepareSceneObjects(const engine::Scene* onlyScene, std::vector<engine::Ref<NetworkObject>>& out);
    // Runs OnNetworkSpawn on the object's components, then replays messages held for it.
    void FinishSpawn(NetworkObject& object);
    // A client left: its objects are despawned, or handed to the server when kept.
    void OnClientLeft(ClientId clientId);
    // Writes the spawn record of an object as `forClient` may see it.
    void WriteSpawnRecord(Writer& writer, const NetworkObject& object, ClientId forClient);

    // ---- client ----
    // Applies one spawn record (from a Spawn, Synchronize or SceneLoad message).
    bool ReadSpawnRecord(Reader& reader);
    bool OnDespawnMessage(Reader& reader);
    bool OnOwnershipMessage(Reader& reader);

    // ---- both ----
    // A change of a networked value: checked (on the server), forwarded, applied.
    bool OnVariableDelta(ClientId sender, std::span<const uint8_t> body);
    bool OnBehaviourState(ClientId sender, std::span<const uint8_t> body);
    // Whether an id not spawned here may still arrive (so a message for it is held, not dropped).
    bool MayStillSpawn(ObjectId id) const;
    // Keeps a message for an object that is not spawned yet; replayed when it spawns.
    void Hold(ObjectId id, ClientId sender, Channel channel, MessageKind kind, std::span<const uint8_t> body);
    void DropExpiredHeld(double now);
    // The scene `scene` is going: its objects that are destroyed with it are despawned here (no
    // messages: every peer does the same), and spawned objects that are kept move to the persistent
    // scene.
    // With `announce` (a server whose scene changes outside networked loading) the despawns are sent.
    void OnSceneUnloading(engine::Scene& scene, bool announce);
    // Local despawn of everything (shutdown); objects made from templates are destroyed.
    void DespawnAllLocal();
    // A spawned object is being destroyed.
    void OnObjectDestroyed(NetworkObject& object);
    void Reset();

private:
    struct HeldMessage {
        ObjectId id;
        ClientId sender;
        Channel channel;
        MessageKind kind;
        double arrivedAt;
        std::vector<uint8_t> body;
    };

    void Register(NetworkObject& object);
    void Unregister(NetworkObject& object);
    SpawnResult Prepare(NetworkObject& object, ClientId owner, bool destroyWithScene, bool playerObject);
    void DespawnLocal(NetworkObject& object, bool destroy);
    void SendSpawn(NetworkObject& object);
    void WriteBehaviourBlock(const NetworkBehaviour& behaviour, ClientId forClient);
    bool ReadBehaviourBlock(Reader& reader, NetworkBehaviour& behaviour);
    void SetOwner(NetworkObject& object, ClientId newOwner, bool notify);
    void ReplayHeld(ObjectId id);

    NetworkManager& manager_;
    SessionContext& session_;
    std::vector<engine::Ref<NetworkObject>> spawned_;  // spawn order; entries of despawned ones are cleared
    std::unordered_map<ObjectId, engine::Ref<NetworkObject>> index_;
    std::unordered_map<ClientId, engine::Ref<NetworkObject>> playerObjects_;
    ObjectId nextObjectId_ = 1;
    ObjectId highestSeenId_ = 0;
    std::vector<HeldMessage> held_;
    std::vector<uint8_t> blockScratch_;
    std::vector<uint8_t> varScratch_;
    std::vector<std::span<const uint8_t>> blocks_;
};

}  // namespace net
