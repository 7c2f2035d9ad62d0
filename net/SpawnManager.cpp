/*
 * Tracks which networked objects are spawned and under which id, and carries spawns, despawns,
 * ownership changes and value updates between server and clients. On the server an object passes
 * through Prepare, SendSpawn and FinishSpawn, while a client rebuilds it in ReadSpawnRecord and
 * joins the same path at Register and FinishSpawn. Ending a spawn goes through DespawnLocal on
 * either side, with Despawn first announcing it from the server. Messages that reach a client
 * ahead of their object wait in held_ until FinishSpawn replays them or DropExpiredHeld discards
 * them. Callbacks can despawn or destroy objects, so loops around them work on copied refs and
 * check again after each call.
 */
#include "net/SpawnManager.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/log/Log.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkSystem.h"
#include "net/NetworkVariable.h"
#include "net/RpcDispatcher.h"
#include "net/SessionContext.h"

namespace net {

namespace {

// Bits of the flags byte in a spawn record, so both ends must agree on the values. A scene object
// that goes with its scene is sent as 1 | 4 = 5.
enum SpawnFlags : uint8_t {
    kSceneObject = 1,
    kPlayerObject = 2,
    kDestroyWithScene = 4,
    kDontDestroyWithOwner = 8,
};

// Limit on held_ for all objects together, not for each object.
constexpr size_t kMaxHeldMessages = 4096;

std::string Describe(const NetworkObject& object) {
    return "'" + object.gameObject().name() + "' (" + std::to_string(object.NetworkObjectId()) + ")";
}

}  // namespace

// Null covers both an id that is not registered and an entry whose object no longer exists.
NetworkObject* SpawnManager::Find(ObjectId id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : it->second.Get();
}

NetworkObject* SpawnManager::PlayerObject(ClientId clientId) const {
    auto it = playerObjects_.find(clientId);
    return it == playerObjects_.end() ? nullptr : it->second.Get();
}

// Empties the tables only: no callbacks run and the objects' spawned_ flags stay as they are.
// DespawnAllLocal is what ends the individual spawns.
void SpawnManager::Reset() {
    spawned_.clear();
    index_.clear();
    playerObjects_.clear();
    held_.clear();
    // Ids start at 1 because ReadSpawnRecord rejects a record with id 0.
    nextObjectId_ = 1;
    highestSeenId_ = 0;
}

void SpawnManager::Register(NetworkObject& object) {
    object.spawned_ = true;
    spawned_.emplace_back(object);
    index_[object.id_] = engine::Ref<NetworkObject>(object);
    // Keyed by owner, so a later player object of the same owner replaces the earlier one here.
    if (object.isPlayerObject_) playerObjects_[object.owner_] = engine::Ref<NetworkObject>(object);
}

void SpawnManager::Unregister(NetworkObject& object) {
    object.spawned_ = false;
    index_.erase(object.id_);
    // Clearing the matching ref first lets the erase below remove it together with any other refs
    // that are already empty.
    for (auto& ref : spawned_)
        if (ref.Get() == &object) ref.Reset();
    std::erase_if(spawned_, [](const engine::Ref<NetworkObject>& r) { return !r; });
    if (object.isPlayerObject_) {
        auto it = playerObjects_.find(object.owner_);
        // The entry may by now belong to a newer player object of this owner, which has to stay.
        if (it != playerObjects_.end() && it->second.Get() == &object) playerObjects_.erase(it);
    }
    // Messages still waiting under this id go with the object, so they cannot be replayed later.
    std::erase_if(held_, [&](const HeldMessage& m) { return m.id == object.id_; });
}

// ---------------------------------------------------------------- server

SpawnResult SpawnManager::Prepare(NetworkObject& object, ClientId owner, bool destroyWithScene,
                                  bool playerObject) {
    // The checks come before id, owner and flags are assigned, so a refused spawn consumes no id
    // and registers nothing. On success the object is registered, but nothing has been sent and no
    // callback has run.
    engine::Log& log = manager_.log();
    if (!manager_.IsServer()) {
        log.Warning("Spawn: only the server spawns " + Describe(object));
        return SpawnResult::NotServer;
    }
    if (object.spawned_) {
        log.Warning("Spawn: " + Describe(object) + " is already spawned");
        return SpawnResult::AlreadySpawned;
    }
    if (owner != ServerClientId && !manager_.IsConnected(owner)) {
        log.Warning("Spawn: client " + std::to_string(owner) + " is not connected; '" +
                    object.gameObject().name() + "' not spawned");
        return SpawnResult::UnknownClient;
    }
    // Pending objects have to be classified before sceneObject_ is read on the next line.
    NetworkSystem::Of(object.app()).ClassifyPending();
    if (!object.sceneObject_) {
        const std::string& templateName = object.gameObject().templateName();
        if (object.IsDestroyPending() || templateName.empty() || !manager_.IsNetworkPrefab(templateName)) {
            log.Warning("Spawn: '" + object.gameObject().name() +
                        "' is neither placed in a scene nor made from a registered network template");
            return SpawnResult::NotSpawnable;
        }
        object.classified_ = true;
        // Clients find the template by comparing this hash with Hash32 of each name in their own
        // prefab list, so both sides must hash the same string.
        object.globalHash_ = Hash32(templateName);
    }
    object.id_ = nextObjectId_++;
    object.owner_ = owner;
    object.isPlayerObject_ = playerObject;
    object.destroyWithScene_ = destroyWithScene;
    // The order collected here matters beyond this object: spawn records pair component state by
    // position, and value messages address a component by its index.
    object.CollectBehaviours();
    Register(object);
    return SpawnResult::Ok;
}

SpawnResult SpawnManager::Spawn(NetworkObject& object, ClientId owner, bool destroyWithScene,
                                bool playerObject) {
    // After Prepare the object has its id and can be found, which SendSpawn and FinishSpawn both
    // rely on.
    SpawnResult result = Prepare(object, owner, destroyWithScene, playerObject);
    if (result != SpawnResult::Ok) return result;
    // The spawn goes out before anything its callbacks send.
    SendSpawn(object);
    FinishSpawn(object);
    return SpawnResult::Ok;
}

void SpawnManager::PrepareSceneObjects(const engine::Scene* onlyScene,
                                       std::vector<engine::Ref<NetworkObject>>& out) {
    NetworkSystem& system = NetworkSystem::Of(manager_.app());
    system.ClassifyPending();
    // Objects are only registered and appended to out. Sending the spawn and running the callbacks
    // is left to whoever uses that list.
    system.ForEachSceneObject([&](NetworkObject& object) {
        if (object.spawned_ || object.IsDestroyPending()) return;
        if (onlyScene && &object.gameObject().scene() != onlyScene) return;
        // Scene objects start out owned by the server, go with their scene and are not player
        // objects. A refused one is left out of the list.
        if (Prepare(object, ServerClientId, true, false) == SpawnResult::Ok) out.emplace_back(object);
    });
}

void SpawnManager::SendSpawn(NetworkObject& object) {
    // The record is composed anew for each client because it holds only the values that client may
    // read.
    session_.ForEachSynchronizedClient([&](ClientId client, ConnectionId connection) {
        Writer& w = session_.Scratch();
        WriteSpawnRecord(w, object, client);
        session_.SendToConnection(connection, Channel::Reliable, MessageKind::Spawn, w.Data());
    });
}

void SpawnManager::FinishSpawn(NetworkObject& object) {
    // A callback may despawn the object and spawn it again. It would then be spawned once more but
    // under a new id, and comparing with this copy ends the outdated run.
    const ObjectId id = object.id_;
    engine::Ref<NetworkObject> ref(object);
    for (size_t i = 0; i < object.behaviours_.size(); ++i) {
        if (!ref || !object.spawned_ || object.id_ != id) return;  // despawned by a callback
        if (NetworkBehaviour* b = object.behaviours_[i].Get()) b->OnNetworkSpawn();
    }
    // Held messages are applied only after the components have had OnNetworkSpawn, so their
    // handlers meet an object that is set up.
    if (ref && object.spawned_) ReplayHeld(id);
}

void SpawnManager::Despawn(NetworkObject& object, bool destroy) {
    if (!object.spawned_) return;
    // The message is composed and queued before DespawnLocal, so whatever the despawn callbacks
    // send arrives after the despawn itself.
    Writer& w = session_.Scratch();
    w.WriteVarUInt(object.id_);
    w.WriteBool(destroy);
    session_.SendToSynchronizedClientsExcept(Channel::Reliable, MessageKind::Despawn, w.Data(), 0);
    DespawnLocal(object, destroy);
}

void SpawnManager::DespawnLocal(NetworkObject& object, bool destroy) {
    if (!object.spawned_) return;
    engine::Ref<NetworkObject> ref(object);
    const ObjectId id = object.id_;
    // The callbacks run while the object is still registered, so Find still returns it inside
    // OnNetworkDespawn.
    for (size_t i = 0; i < object.behaviours_.size(); ++i)
        if (NetworkBehaviour* b = object.behaviours_[i].Get()) b->OnNetworkDespawn();
    // A callback may already have ended this spawn or started another, in which case unregistering
    // here would remove the wrong one.
    if (!ref || !object.spawned_ || object.id_ != id) return;
    Unregister(object);
    // An object whose destruction is already pending must not be destroyed a second time.
    if (destroy && !object.IsDestroyPending()) object.app().Destroy(object.gameObject());
}

void SpawnManager::OnObjectDestroyed(NetworkObject& object) {
    if (!object.spawned_) return;
    if (manager_.IsServer()) {
        // The object is already being destroyed here, so destroy is false. Clients still remove
        // their copy if it was made from a template, see OnDespawnMessage.
        Despawn(object, false);
    } else {
        DespawnLocal(object, false);
    }
}

bool SpawnManager::ChangeOwnership(NetworkObject& object, ClientId newOwner) {
    // The server needs no connection check, which lets OnClientLeft hand objects back to it.
    if (newOwner != ServerClientId && !manager_.IsConnected(newOwner)) {
        manager_.log().Warning("ChangeOwnership: client " + std::to_string(newOwner) + " is not connected");
        return false;
    }
    if (newOwner == object.owner_) return true;
    // The body is the same for each client, so it is written once. Nothing in the loop may call
    // Scratch again, since that would overwrite it.
    Writer& w = session_.Scratch();
    w.WriteVarUInt(object.id_);
    w.WriteVarUInt(newOwner);
    session_.ForEachSynchronizedClient([&](ClientId, ConnectionId connection) {
        session_.SendToConnection(connection, Channel::Reliable, MessageKind::OwnershipChange, w.Data());
    });
    // The change is queued before the ownership callbacks run, so messages they send follow it.
    SetOwner(object, newOwner, true);
    // Values only the owner reads were never sent to the new owner: it gets them now.
    if (newOwner == manager_.LocalClientId() || !object.spawned_) return true;
    for (const auto& ref : object.behaviours_) {
        NetworkBehaviour* b = ref.Get();
        if (!b) continue;
        for (NetworkVariableBase* v : b->variables()) {
            if (v->readPermission() != ReadPermission::Owner) continue;
            // The change goes into the second scratch writer because the message around it is
            // composed in the first. The layout is the one OnVariableDelta reads: object id,
            // component index, value hash, change.
            Writer& change = session_.ChangeScratch();
            v->WriteFullChange(change);
            Writer& m = session_.Scratch();
            m.WriteVarUInt(object.id_);
            m.WriteVarUInt(b->behaviourIndex());
            m.WriteVarUInt(v->nameHash());
            m.WriteBytes(change.Data());
            session_.SendToClient(newOwner, Channel::Reliable, MessageKind::VariableDelta, m.Data());
        }
    }
    return true;
}

void SpawnManager::SetOwner(NetworkObject& object, ClientId newOwner, bool notify) {
    // Taken before owner_ changes, so that comparing it with the result afterwards shows whether
    // ownership moved to or from this peer.
    const bool wasOwner = object.IsOwner();
    if (object.isPlayerObject_) {
        // The map is keyed by owner, so the old entry has to be removed while owner_ still holds
        // the old id.
        auto it = playerObjects_.find(object.owner_);
        if (it != playerObjects_.end() && it->second.Get() == &object) playerObjects_.erase(it);
        playerObjects_[newOwner] = engine::Ref<NetworkObject>(object);
    }
    object.owner_ = newOwner;
    const bool isOwner = object.IsOwner();
    // With IsOwner unchanged there is nothing to report: when an object passes between two other
    // peers, neither callback runs here.
    if (!notify || wasOwner == isOwner) return;
    engine::Ref<NetworkObject> ref(object);
    for (size_t i = 0; i < object.behaviours_.size() && ref; ++i)
        if (NetworkBehaviour* b = object.behaviours_[i].Get()) {
            if (wasOwner)
                b->OnLostOwnership();
            else
                b->OnGainedOwnership();
        }
}

void SpawnManager::OnClientLeft(ClientId clientId) {
    std::vector<engine::Ref<NetworkObject>> owned;
    // Collected first because Despawn removes entries from spawned_, which must not happen while
    // it is being walked.
    ForEachSpawned([&](NetworkObject& o) {
        if (o.owner_ == clientId) owned.emplace_back(o);
    });
    for (auto& ref : owned) {
        NetworkObject* o = ref.Get();
        // A callback for an earlier object in the list may already have despawned this one.
        if (!o || !o->spawned_) continue;
        if (o->DontDestroyWithOwner)
            ChangeOwnership(*o, ServerClientId);
        else
            Despawn(*o, true);
    }
    playerObjects_.erase(clientId);
}

void SpawnManager::OnSceneUnloading(engine::Scene& scene, bool announce) {
    std::vector<engine::Ref<NetworkObject>> inScene;
    ForEachSpawned([&](NetworkObject& o) {
        if (&o.gameObject().scene() == &scene) inScene.emplace_back(o);
    });
    for (auto& ref : inScene) {
        NetworkObject* o = ref.Get();
        if (!o || !o->spawned_) continue;
        if (!o->destroyWithScene_) {
            // An object that outlives its scene stays spawned and is moved out of the scene before
            // the unload.
            o->app().DontDestroyOnLoad(o->gameObject());
        } else if (announce) {
            // Clients are told, but destroy is false because the unload itself removes the object.
            Despawn(*o, false);
        } else {
            DespawnLocal(*o, false);  // the scene's unload destroys it, here as on every peer
        }
    }
}

void SpawnManager::DespawnAllLocal() {
    // Works on a copy, since each despawn shrinks spawned_, and goes backwards so the latest
    // registered objects go first. Nothing is sent; scene objects stay in place and the others are
    // destroyed.
    std::vector<engine::Ref<NetworkObject>> all(spawned_.begin(), spawned_.end());
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (NetworkObject* o = it->Get()) DespawnLocal(*o, !o->sceneObject_);
}

// ---------------------------------------------------------------- spawn records

void SpawnManager::WriteSpawnRecord(Writer& w, const NetworkObject& object, ClientId forClient) {
    // The order of fields here must match ReadSpawnRecord exactly, as the record carries no field
    // names.
    uint8_t flags = 0;
    if (object.sceneObject_) flags |= kSceneObject;
    if (object.isPlayerObject_) flags |= kPlayerObject;
    if (object.destroyWithScene_) flags |= kDestroyWithScene;
    if (object.DontDestroyWithOwner) flags |= kDontDestroyWithOwner;
    w.WriteVarUInt(object.id_);
    w.WriteByte(flags);
    w.WriteVarUInt(object.globalHash_);
    w.WriteVarUInt(object.owner_);
    // A scene object is already placed on the client, so only other objects carry a transform. The
    // reader decides by the same flag whether to expect one.
    if (!object.sceneObject_) {
        const engine::Transform& t = object.gameObject().transform();
        w.WriteVector3(t.position());
        w.WriteQuaternion(t.rotation());
        w.WriteVector3(t.localScale());
    }
    // Counts components that no longer exist too. Such a component writes length 0, which keeps
    // the later ones at their positions.
    w.WriteVarUInt(object.behaviours_.size());
    for (const auto& ref : object.behaviours_) {
        blockScratch_.clear();
        if (const NetworkBehaviour* b = ref.Get()) WriteBehaviourBlock(*b, forClient);
        // The length lets the reader cut out a block without understanding it, so one malformed
        // component does not disturb the next.
        w.WriteVarUInt(blockScratch_.size());
        w.WriteBytes(blockScratch_);
    }
}

void SpawnManager::WriteBehaviourBlock(const NetworkBehaviour& behaviour, ClientId forClient) {
    Writer block(blockScratch_);
    // The count precedes the entries, so it is found in a pass of its own. Both passes must use
    // the same filter: of three values with one unreadable, the block says 2 and two entries
    // follow.
    size_t readable = 0;
    for (const NetworkVariableBase* v : behaviour.variables())
        if (v->CanClientRead(forClient)) ++readable;
    block.WriteVarUInt(readable);
    for (const NetworkVariableBase* v : behaviour.variables()) {
        if (!v->CanClientRead(forClient)) continue;
        varScratch_.clear();
        Writer value(varScratch_);
        v->WriteFull(value);
        block.WriteVarUInt(v->nameHash());
        // With its length in front, a value the client does not know can be skipped.
        block.WriteVarUInt(varScratch_.size());
        block.WriteBytes(varScratch_);
    }
    // The component's own spawn state takes the rest of the block and needs no length, so it has
    // to come last.
    behaviour.WriteSpawnState(block, forClient);
}

bool SpawnManager::ReadBehaviourBlock(Reader& reader, NetworkBehaviour& behaviour) {
    uint64_t count = 0;
    // Each entry takes at least one byte, so a count above the bytes left cannot be valid: 200
    // entries with 50 bytes remaining fails before the loop.
    if (!reader.ReadVarUInt(count) || count > reader.Remaining()) return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t hash = 0;
        uint64_t length = 0;
        std::span<const uint8_t> bytes;
        if (!reader.ReadVarUInt(hash) || !reader.ReadVarUInt(length) || length > reader.Remaining() ||
            !reader.ReadBytes(size_t(length), bytes))
            return false;
        NetworkVariableBase* v = behaviour.FindVariable(hash);
        if (!v) {
            manager_.log().Warning("Spawn: '" + behaviour.gameObject().name() +
                                   "' has no networked value with the id " + std::to_string(hash));
            continue;
        }
        // The value gets a reader over its own bytes only, so it cannot run into the next entry,
        // and leftover bytes count as malformed.
        Reader value(bytes);
        if (!v->ReadFull(value) || !value.AtEnd())
            manager_.log().Warning("Spawn: the value '" + v->name() + "' of '" +
                                   behaviour.gameObject().name() +
                                   "' is malformed; it keeps its local value");
    }
    std::span<const uint8_t> rest;
    if (!reader.ReadBytes(reader.Remaining(), rest)) return false;
    Reader state(rest);
    return behaviour.ReadSpawnState(state);
}

// False means the record itself is malformed. A well-formed record that cannot be applied here is
// logged and still returns true.
bool SpawnManager::ReadSpawnRecord(Reader& reader) {
    ObjectId id = 0;
    uint8_t flags = 0;
    uint64_t hash = 0;
    ClientId owner = 0;
    engine::Vector3 position{}, scale{1, 1, 1};
    engine::Quaternion rotation = engine::Quaternion::identity();
    uint64_t count = 0;
    if (!reader.ReadVarUInt(id) || id == 0 || !reader.ReadByte(flags) || !reader.ReadVarUInt(hash) ||
        !reader.ReadVarUInt(owner))
        return false;
    const bool sceneObject = flags & kSceneObject;
    if (!sceneObject &&
        (!reader.ReadVector3(position) || !reader.ReadQuaternion(rotation) || !reader.ReadVector3(scale)))
        return false;
    if (!reader.ReadVarUInt(count) || count > reader.Remaining()) return false;
    // Take the whole record apart before anything is created, so a malformed one changes nothing.
    blocks_.clear();
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t length = 0;
        std::span<const uint8_t> block;
        if (!reader.ReadVarUInt(length) || length > reader.Remaining() ||
            !reader.ReadBytes(size_t(length), block))
            return false;
        // These are views into the received bytes, not copies, so they are usable only while that
        // buffer lives.
        blocks_.push_back(block);
    }
    std::vector<std::span<const uint8_t>> blocks;
    blocks.swap(blocks_);  // callbacks below may read further records

    // Raised before the early returns below, so an object that fails to appear here still counts
    // as seen. If the highest was 7 and spawn 9 finds no template, later value changes for 9 are
    // rejected instead of held until they expire.
    highestSeenId_ = std::max(highestSeenId_, id);
    engine::Log& log = manager_.log();
    if (Find(id)) {
        log.Warning("Spawn: object " + std::to_string(id) + " is already spawned; the repeat is ignored");
        return true;
    }
    engine::App& app = manager_.app();
    NetworkObject* object = nullptr;
    if (sceneObject) {
        object = NetworkSystem::Of(app).FindUnspawnedSceneObject(hash);
        if (!object) {
            log.Warning("Spawn: no object placed in the scene matches object " + std::to_string(id));
            return true;
        }
    } else {
        const std::string* templateName = nullptr;
        for (const std::string& name : manager_.prefabsList())
            if (Hash32(name) == hash) templateName = &name;
        if (!templateName || !app.HasTemplate(*templateName)) {
            log.Warning("Spawn: object " + std::to_string(id) + " comes from a template not registered here");
            return true;
        }
        engine::GameObject& created = app.Instantiate(*templateName, position, rotation);
        // Instantiate takes position and rotation only, so the scale is applied separately.
        created.transform().SetLocalScale(scale);
        object = created.GetComponent<NetworkObject>();
        if (!object) {
            log.Warning("Spawn: the template '" + *templateName + "' has no NetworkObject on its root");
            app.Destroy(created);
            return true;
        }
        NetworkSystem::Of(app).ClassifyPending();
        // Assigned after ClassifyPending has run, so these are the values that stand for an object
        // made from a spawn record.
        object->classified_ = true;
        object->sceneObject_ = false;
        object->globalHash_ = hash;
    }
    object->id_ = id;
    object->owner_ = owner;
    object->isPlayerObject_ = flags & kPlayerObject;
    object->destroyWithScene_ = flags & kDestroyWithScene;
    object->DontDestroyWithOwner = flags & kDontDestroyWithOwner;
    object->CollectBehaviours();
    // A mismatch does not stop the spawn. Components are paired by position as far as both lists
    // reach: with 5 blocks and 3 components, blocks 0 to 2 are read.
    if (object->behaviours_.size() != blocks.size())
        log.Warning("Spawn: " + Describe(*object) + " has " + std::to_string(object->behaviours_.size()) +
                    " networked components here but " + std::to_string(blocks.size()) + " on the server");
    // State is read before Register and FinishSpawn, so OnNetworkSpawn already sees the server's
    // values.
    for (size_t i = 0; i < blocks.size() && i < object->behaviours_.size(); ++i) {
        NetworkBehaviour* b = object->behaviours_[i].Get();
        if (!b || blocks[i].empty()) continue;
        Reader block(blocks[i]);
        if (!ReadBehaviourBlock(block, *b))
            log.Warning("Spawn: the state of a component of " + Describe(*object) + " is malformed");
    }
    Register(*object);
    FinishSpawn(*object);
    return true;
}

bool SpawnManager::OnDespawnMessage(Reader& reader) {
    ObjectId id = 0;
    bool destroy = false;
    if (!reader.ReadVarUInt(id) || !reader.ReadBool(destroy) || !reader.AtEnd()) return false;
    NetworkObject* object = Find(id);
    // An unknown id is no error, because the object may have gone here already or its spawn could
    // not be applied.
    if (!object) return true;
    // Objects made from templates exist here only because of their spawn.
    DespawnLocal(*object, destroy || !object->sceneObject_);
    return true;
}

bool SpawnManager::OnOwnershipMessage(Reader& reader) {
    ObjectId id = 0;
    ClientId owner = 0;
    if (!reader.ReadVarUInt(id) || !reader.ReadVarUInt(owner) || !reader.AtEnd()) return false;
    // Ownership changes are not held: one for an object that is not here is ignored.
    if (NetworkObject* object = Find(id)) SetOwner(*object, owner, true);
    return true;
}

// ---------------------------------------------------------------- values and owner state

bool SpawnManager::MayStillSpawn(ObjectId id) const {
    // The server knows every id it handed out; a client has seen every id up to the newest spawn,
    // since spawns arrive in order.
    return !manager_.IsServer() && id > highestSeenId_;
}

bool SpawnManager::OnVariableDelta(ClientId sender, std::span<const uint8_t> body) {
    Reader reader(body);
    ObjectId id = 0;
    uint64_t index = 0;
    uint32_t hash = 0;
    // Only the header is read here, which leaves the reader at the change for ReadChange. The body
    // stays whole for holding or relaying.
    if (!reader.ReadVarUInt(id) || !reader.ReadVarUInt(index) || !reader.ReadVarUInt(hash)) return false;
    NetworkObject* object = Find(id);
    if (!object) {
        // On a client whose newest spawn is 7, a change for object 9 is held, while one for object
        // 5 is rejected because that object has come and gone. The server holds nothing.
        if (MayStillSpawn(id))
            Hold(id, sender, Channel::Reliable, MessageKind::VariableDelta, body);
        else
            session_.Reject(sender, [&] {
                return "NetworkVariable change for object " + std::to_string(id) + ", which is not spawned";
            });
        return true;
    }
    NetworkBehaviour* behaviour = object->BehaviourAt(size_t(index));
    NetworkVariableBase* variable = behaviour ? behaviour->FindVariable(hash) : nullptr;
    if (!variable) {
        session_.Reject(sender, [&] {
            return "NetworkVariable change: " + Describe(*object) + " has no value " + std::to_string(hash) +
                   " on component " + std::to_string(index);
        });
        return true;
    }
    if (manager_.IsServer()) {
        // Both conditions are needed: the value must be writable by its owner, and the sender must
        // be that owner.
        if (variable->writePermission() != WritePermission::Owner || object->owner_ != sender) {
            session_.Reject(sender, [&] {
                return "NetworkVariable '" + variable->name() + "' on " + Describe(*object) + ": client " +
                       std::to_string(sender) + " may not write it";
            });
            return true;
        }
        // The received bytes are passed on unchanged. The sender is left out because the change
        // came from it, and so are clients that may not read the value.
        session_.SendToSynchronizedClients(
            Channel::Reliable, MessageKind::VariableDelta, body,
            [&](ClientId client) { return client != sender && variable->CanClientRead(client); });
    }
    return variable->ReadChange(reader);
}

bool SpawnManager::OnBehaviourState(ClientId sender, std::span<const uint8_t> body) {
    Reader reader(body);
    ObjectId id = 0;
    uint64_t index = 0;
    if (!reader.ReadVarUInt(id) || !reader.ReadVarUInt(index)) return false;
    NetworkObject* object = Find(id);
    NetworkBehaviour* behaviour = object ? object->BehaviourAt(size_t(index)) : nullptr;
    if (!behaviour) return true;  // state of an object that is gone (or not here yet) is stale anyway
    if (manager_.IsServer()) {
        // Component state is accepted by the server only from the current owner, so a state
        // message that crosses an ownership change is dropped.
        if (object->owner_ != sender) {
            session_.Reject(sender, [&] {
                return "NetworkBehaviour state for " + Describe(*object) + " from client " +
                       std::to_string(sender) + ", which does not own it";
            });
            return true;
        }
        session_.SendToSynchronizedClientsExcept(Channel::Reliable, MessageKind::BehaviourState, body,
                                                 sender);
    }
    return behaviour->ReadBehaviourState(reader, object->owner_);
}

// ---------------------------------------------------------------- held messages

void SpawnManager::Hold(ObjectId id, ClientId sender, Channel channel, MessageKind kind,
                        std::span<const uint8_t> body) {
    // When the limit is reached the new message is dropped and those already waiting are kept.
    if (held_.size() >= kMaxHeldMessages) {
        manager_.log().Warning(
            "NetworkManager: too many messages wait for objects to spawn; one for object " +
            std::to_string(id) + " was dropped");
        return;
    }
    // The body is copied because the message outlives the span it came in. The arrival time is
    // what DropExpiredHeld measures from.
    held_.push_back(
        {id, sender, channel, kind, session_.LocalTime(), std::vector<uint8_t>(body.begin(), body.end())});
}

void SpawnManager::ReplayHeld(ObjectId id) {
    if (held_.empty()) return;
    // The messages leave held_ before any is handled, because a handler may hold, replay or drop
    // messages and so change the list. They keep their order of arrival.
    std::vector<HeldMessage> due;
    for (auto& m : held_)
        if (m.id == id) due.push_back(std::move(m));
    if (due.empty()) return;
    // Moving a message out takes its body but leaves the numeric id intact, so the match still
    // works here.
    std::erase_if(held_, [&](const HeldMessage& m) { return m.id == id; });
    for (HeldMessage& m : due) {
        // A replayed message may have despawned the object. The remaining ones are then discarded.
        if (!Find(id)) return;
        // Remote calls have their own handler; anything else held is treated as a value change.
        bool ok = m.kind == MessageKind::RemoteCall ? manager_.Calls().OnRemoteCall(m.sender, m.body)
                                                    : OnVariableDelta(m.sender, m.body);
        if (!ok)
            manager_.log().Warning("NetworkManager: a held " + std::string(MessageKindName(uint8_t(m.kind))) +
                                   " message for object " + std::to_string(id) + " is malformed");
    }
}

void SpawnManager::DropExpiredHeld(double now) {
    if (held_.empty()) return;
    const double timeout = manager_.config().HeldMessageTimeout;
    std::erase_if(held_, [&](const HeldMessage& m) {
        // A message is dropped once its wait reaches the timeout: with a timeout of 10, one that
        // arrived at 2.0 is kept at 11.9 and dropped at 12.0. The clock passed as now must be the
        // one Hold reads, or the difference means nothing.
        if (now - m.arrivedAt < timeout) return false;
        manager_.log().Warning("NetworkManager: a " + std::string(MessageKindName(uint8_t(m.kind))) +
                               " message for object " + std::to_string(m.id) + " waited " +
                               std::to_string(int(timeout)) + " seconds for it to spawn and was dropped");
        return true;
    });
}

}  // namespace net
