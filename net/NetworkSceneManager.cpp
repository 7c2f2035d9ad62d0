/*
 * Carries a scene load through the session. On the server LoadScene opens an event, OnSceneLoaded
 * sends the scene and its placed objects to the clients, and answers, departures or the time-out
 * lead to FinishEventIfDone, which closes it. On a client a synchronisation or load message is
 * stored as pending work while the engine builds the scene; FinishClientWork then applies the
 * stored records and answers the server. The server runs one event at a time, and a client holds
 * one piece of work at a time.
 */
#include "net/NetworkSceneManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkSystem.h"
#include "net/SessionContext.h"
#include "net/SpawnManager.h"

namespace net {

namespace {
constexpr size_t kMaxSceneNameBytes = 1024;

void WriteIds(Writer& w, const std::vector<ClientId>& ids) {
    w.WriteVarUInt(ids.size());
    for (ClientId id : ids) w.WriteVarUInt(id);
}

bool ReadIds(Reader& r, std::vector<ClientId>& ids) {
    uint64_t count = 0;
    // An id takes at least one byte, so a count above the bytes left cannot be met: 5 ids with 3
    // bytes remaining are refused. Testing this before the resize keeps a bad count from causing a
    // huge allocation.
    if (!r.ReadVarUInt(count) || count > r.Remaining()) return false;
    ids.resize(size_t(count));
    for (ClientId& id : ids)
        if (!r.ReadVarUInt(id)) return false;
    return true;
}
}  // namespace

// Leaves eventId_ as it is, so the next load gets a new number and an answer to an earlier one
// does not match it.
void NetworkSceneManager::Reset() {
    eventActive_ = false;
    hostLoadPending_ = false;
    eventScene_.clear();
    outstanding_.clear();
    completed_.clear();
    work_ = ClientWork::None;
    workSceneLoaded_ = false;
    workBody_.clear();
}

// ---------------------------------------------------------------- server

SceneEventProgressStatus NetworkSceneManager::LoadScene(const std::string& sceneName) {
    engine::Log& log = manager_.log();
    if (!manager_.IsListening()) {
        log.Warning("NetworkSceneManager: no session runs; '" + sceneName + "' not loaded");
        return SceneEventProgressStatus::NotListening;
    }
    if (!manager_.IsServer()) {
        log.Warning("NetworkSceneManager: only the server loads scenes; '" + sceneName + "' refused");
        return SceneEventProgressStatus::ServerOnly;
    }
    engine::App& app = manager_.app();
    if (!app.sceneManager().HasScene(sceneName)) {
        log.Warning("NetworkSceneManager: no scene '" + sceneName + "' is registered");
        return SceneEventProgressStatus::SceneNotFound;
    }
    if (eventActive_) {
        log.Warning("NetworkSceneManager: '" + eventScene_ + "' is still loading; '" + sceneName +
                    "' refused");
        return SceneEventProgressStatus::SceneEventInProgress;
    }
    // The event is set up before the engine is asked to load, because OnSceneUnloading and
    // OnSceneLoaded decide by hostLoadPending_ and eventScene_ whether the change belongs to it.
    eventActive_ = true;
    hostLoadPending_ = true;
    ++eventId_;
    eventScene_ = sceneName;
    eventStart_ = session_.LocalTime();
    completed_.clear();
    outstanding_.clear();
    // The server waits for itself too: with clients 4 and 7 the list holds its own id, 4 and 7. A
    // client that is not yet synchronised is not waited for; OnClientSynchronized reports it
    // instead.
    outstanding_.push_back(manager_.LocalClientId());
    session_.ForEachSynchronizedClient([&](ClientId id) { outstanding_.push_back(id); });
    app.sceneManager().LoadScene(sceneName);
    OnLoad.Raise(manager_.LocalClientId(), sceneName);
    return SceneEventProgressStatus::Started;
}

void NetworkSceneManager::OnSceneUnloading(engine::Scene& scene) {
    // Outside networked loading the server tells the clients which objects went with the scene.
    const bool announce = manager_.IsServer() && !hostLoadPending_;
    manager_.Spawning().OnSceneUnloading(scene, announce);
}

void NetworkSceneManager::OnSceneLoaded(engine::Scene& scene) {
    // A client only notes here that its scene is ready; OnEndFrame does the rest. A scene of
    // another name leaves the work waiting.
    if (!manager_.IsServer()) {
        if (work_ != ClientWork::None && !workSceneLoaded_ && scene.name() == workScene_)
            workSceneLoaded_ = true;
        return;
    }
    if (!hostLoadPending_ || scene.name() != eventScene_) {
        manager_.log().Warning("NetworkSceneManager: '" + scene.name() +
                               "' was loaded outside networked scene loading; clients do not follow");
        return;
    }
    hostLoadPending_ = false;
    // The placed objects are registered first, announced to each client with the load, and only then
    // get their spawn callbacks, so whatever those send follows the load everywhere.
    SpawnManager& spawning = manager_.Spawning();
    std::vector<engine::Ref<NetworkObject>> placed;
    spawning.PrepareSceneObjects(&scene, placed);
    // Built anew for each client, because a spawn record is written for a particular receiver.
    session_.ForEachSynchronizedClient([&](ClientId client, ConnectionId connection) {
        Writer& w = session_.Scratch();
        w.WriteVarUInt(eventId_);
        w.WriteString(eventScene_);
        w.WriteVarUInt(placed.size());
        for (auto& ref : placed)
            if (NetworkObject* o = ref.Get()) spawning.WriteSpawnRecord(w, *o, client);
        session_.SendToConnection(connection, Channel::Reliable, MessageKind::SceneLoad, w.Data());
    });
    // An earlier object's callback may despawn or destroy a later one, so each is looked at again
    // just before its turn.
    for (auto& ref : placed)
        if (NetworkObject* o = ref.Get(); o && o->IsSpawned()) spawning.FinishSpawn(*o);
    // The spawn callbacks may also have ended the event, so it is tested again before the server
    // counts itself as done.
    if (!eventActive_) return;
    const ClientId self = manager_.LocalClientId();
    std::erase(outstanding_, self);
    completed_.push_back(self);
    // Handlers get a copy, because one that leads to Reset would clear eventScene_ while others
    // still use the reference.
    const std::string name = eventScene_;
    OnLoadComplete.Raise(self, name);
    FinishEventIfDone();
}

// The order must match the reading side: OnSynchronizeMessage takes the name, then ApplyRecords
// the count and the records.
void NetworkSceneManager::WriteSynchronize(Writer& w, ClientId forClient) {
    SpawnManager& spawning = manager_.Spawning();
    w.WriteString(manager_.app().sceneManager().activeSceneName());
    w.WriteVarUInt(spawning.spawnedCount());
    spawning.ForEachSpawned([&](NetworkObject& o) { spawning.WriteSpawnRecord(w, o, forClient); });
}

void NetworkSceneManager::OnClientSynchronized(ClientId clientId) {
    // A late joiner has loaded the current scene: the per-client notice, as for a load. A client
    // counted in a load that started meanwhile synchronised into the scene that load replaces; its
    // notice comes when it has loaded the new one.
    if (eventActive_ && std::find(outstanding_.begin(), outstanding_.end(), clientId) != outstanding_.end())
        return;
    const std::string name = manager_.app().sceneManager().activeSceneName();
    OnLoadComplete.Raise(clientId, name);
}

// False means a malformed message; a valid one that no longer counts is dropped with true. If
// event 3 timed out and event 4 is running, a late answer to 3 does not count towards 4. A
// repeated answer finds its sender no longer outstanding.
bool NetworkSceneManager::OnLoadCompleteMessage(ClientId sender, Reader& reader) {
    uint32_t eventId = 0;
    if (!reader.ReadVarUInt(eventId) || !reader.AtEnd()) return false;
    if (!eventActive_ || eventId != eventId_) return true;  // an event that already ended
    auto it = std::find(outstanding_.begin(), outstanding_.end(), sender);
    if (it == outstanding_.end()) return true;
    outstanding_.erase(it);
    completed_.push_back(sender);
    const std::string name = eventScene_;
    OnLoadComplete.Raise(sender, name);
    FinishEventIfDone();
    return true;
}

void NetworkSceneManager::OnClientLeft(ClientId clientId) {
    if (!eventActive_) return;
    // Only clients still connected count for the event.
    std::erase(outstanding_, clientId);
    std::erase(completed_, clientId);
    // The client that left may have been the last one awaited.
    FinishEventIfDone();
}

void NetworkSceneManager::CheckTimeout(double now) {
    // The time runs from the LoadScene call, so the server's own loading uses up part of it.
    if (!eventActive_ || now - eventStart_ < manager_.config().LoadSceneTimeOut) return;
    manager_.log().Warning("NetworkSceneManager: " + std::to_string(outstanding_.size()) +
                           " clients did not load '" + eventScene_ + "' in time");
    // Cleared so that later scene changes are no longer taken for part of this event.
    hostLoadPending_ = false;
    FinishEventIfDone(true);
}

// Ends the event once the server and all awaited clients are done, or at once on a time-out. If 4
// and 5 answered and 7 did not, the lists sent are {.., 4, 5} and {7}. The event is closed and its
// lists are moved out before handlers run, so a handler of OnLoadEventCompleted can start the next
// load.
void NetworkSceneManager::FinishEventIfDone(bool timedOut) {
    if (!eventActive_ || (!timedOut && (hostLoadPending_ || !outstanding_.empty()))) return;
    eventActive_ = false;
    const std::string name = eventScene_;
    std::vector<ClientId> completed = std::move(completed_);
    std::vector<ClientId> late = std::move(outstanding_);
    completed_.clear();
    outstanding_.clear();
    // The content is the same for every receiver, so one message is built and sent repeatedly.
    Writer& w = session_.Scratch();
    w.WriteVarUInt(eventId_);
    w.WriteString(name);
    WriteIds(w, completed);
    WriteIds(w, late);
    session_.ForEachSynchronizedClient([&](ClientId, ConnectionId connection) {
        session_.SendToConnection(connection, Channel::Reliable, MessageKind::SceneLoadEventDone, w.Data());
    });
    OnLoadEventCompleted.Raise(name, completed, late);
}

// ---------------------------------------------------------------- client

bool NetworkSceneManager::OnSynchronizeMessage(std::span<const uint8_t> body) {
    Reader reader(body);
    std::string scene;
    if (!reader.ReadString(scene, kMaxSceneNameBytes)) return false;
    if (work_ != ClientWork::None || manager_.IsConnectedClient()) {
        manager_.log().Warning("NetworkSceneManager: an unexpected synchronisation was ignored");
        return true;
    }
    engine::App& app = manager_.app();
    work_ = ClientWork::Synchronize;
    workScene_ = scene;
    // The span does not own its bytes and the records are read only after the scene is built, so
    // the body is copied along with the offset where the records begin.
    workBody_.assign(body.begin(), body.end());
    workRecordsOffset_ = reader.Position();
    if (scene.empty() || app.sceneManager().activeSceneName() == scene) {
        // Already in the server's scene: its placed objects are matched as they are.
        workSceneLoaded_ = true;
        // Receiving was not paused on this path, so there is nothing to resume.
        FinishClientWork(false);
        return true;
    }
    if (!app.sceneManager().HasScene(scene)) {
        manager_.log().Error("NetworkSceneManager: the server's scene '" + scene +
                             "' is not registered here");
        work_ = ClientWork::None;
        manager_.Shutdown();
        return true;
    }
    workSceneLoaded_ = false;
    app.sceneManager().LoadScene(scene);
    session_.PauseReceiving();
    return true;
}

bool NetworkSceneManager::OnSceneLoadMessage(std::span<const uint8_t> body) {
    Reader reader(body);
    uint32_t eventId = 0;
    std::string scene;
    if (!reader.ReadVarUInt(eventId) || !reader.ReadString(scene, kMaxSceneNameBytes)) return false;
    engine::App& app = manager_.app();
    // Receiving is paused while work waits, so a load arriving now is out of order and rejected.
    if (work_ != ClientWork::None) return false;
    // Unlike in the initial synchronisation, an unknown scene does not end the session. No answer
    // is sent, so the server keeps this client outstanding until it leaves or the time-out passes.
    if (!app.sceneManager().HasScene(scene)) {
        manager_.log().Error("NetworkSceneManager: the server loads '" + scene +
                             "', which is not registered here");
        return true;
    }
    work_ = ClientWork::Load;
    workEventId_ = eventId;
    workScene_ = scene;
    workBody_.assign(body.begin(), body.end());
    workRecordsOffset_ = reader.Position();
    workSceneLoaded_ = false;
    app.sceneManager().LoadScene(scene);
    session_.PauseReceiving();
    OnLoad.Raise(manager_.LocalClientId(), scene);
    return true;
}

void NetworkSceneManager::OnEndFrame() {
    // Work still waiting here had to load a scene and paused receiving, hence true.
    if (work_ != ClientWork::None && workSceneLoaded_) FinishClientWork(true);
}

// Stops at the first bad record; those before it stay applied and unmatched objects are not
// removed. Bytes left over after the last record also give false, but by then everything has been
// applied.
bool NetworkSceneManager::ApplyRecords(Reader& reader, bool destroyUnmatched) {
    uint64_t count = 0;
    if (!reader.ReadVarUInt(count) || count > reader.Remaining()) return false;
    SpawnManager& spawning = manager_.Spawning();
    for (uint64_t i = 0; i < count; ++i)
        if (!spawning.ReadSpawnRecord(reader)) return false;
    if (destroyUnmatched) {
        // Placed objects the server no longer has (it destroyed them before this client came).
        engine::App& app = manager_.app();
        NetworkSystem::Of(app).ForEachSceneObject([&](NetworkObject& o) {
            if (!o.IsSpawned() && !o.gameObject().scene().isPersistent()) app.Destroy(o.gameObject());
        });
    }
    return reader.AtEnd();
}

// The work is taken out of the members first, so nothing called from here sees it as pending or
// alters the bytes being read.
void NetworkSceneManager::FinishClientWork(bool resume) {
    const ClientWork work = work_;
    work_ = ClientWork::None;
    std::vector<uint8_t> body = std::move(workBody_);
    workBody_.clear();
    const std::string scene = workScene_;
    Reader reader(std::span<const uint8_t>(body).subspan(workRecordsOffset_));
    // Bad records are only logged: the answer below is still sent, so the server does not wait for
    // this client in vain.
    if (!ApplyRecords(reader, work == ClientWork::Synchronize))
        manager_.log().Warning("NetworkSceneManager: the objects sent with '" + scene + "' are malformed");
    if (!manager_.IsListening()) return;
    if (work == ClientWork::Synchronize) {
        session_.CompleteSynchronization();
    } else {
        Writer& w = session_.Scratch();
        w.WriteVarUInt(workEventId_);
        session_.SendToServer(Channel::Reliable, MessageKind::SceneLoadComplete, w.Data());
        OnLoadComplete.Raise(manager_.LocalClientId(), scene);
    }
    // Handlers of OnLoadComplete may have shut the session down, so it is tested again.
    if (resume && manager_.IsListening()) session_.ResumeReceiving();
}

// Reads the fields in the order FinishEventIfDone writes them. The event id is read only to get
// past it; handlers receive the name and the two lists.
bool NetworkSceneManager::OnEventDoneMessage(Reader& reader) {
    uint32_t eventId = 0;
    std::string scene;
    std::vector<ClientId> completed, timedOut;
    if (!reader.ReadVarUInt(eventId) || !reader.ReadString(scene, kMaxSceneNameBytes) ||
        !ReadIds(reader, completed) || !ReadIds(reader, timedOut) || !reader.AtEnd())
        return false;
    OnLoadEventCompleted.Raise(scene, completed, timedOut);
    return true;
}

}  // namespace net
