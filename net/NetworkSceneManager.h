#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "net/NetTypes.h"
#include "net/Wire.h"

namespace engine {
class Scene;
}

namespace net {

class NetworkManager;
class SessionContext;

enum class SceneEventProgressStatus {
    Started,
    ServerOnly,            // a client asked: only the server loads scenes for everyone
    NotListening,          // no session runs
    SceneNotFound,         // no scene of that name is registered
    SceneEventInProgress,  // the previous load has not finished on every client yet
};

// Networked scene loading: the server replaces the current scene on every peer.
//
// Events on each peer: OnLoad(client, scene) when a load begins there; OnLoadComplete(client, scene)
// when a client has loaded it (on the server for every client, its own included, and also when a
// newly connected client finishes its initial synchronisation into the current scene; on a client
// for itself); OnLoadEventCompleted(scene, completed, timedOut) once every client connected at the
// start of the load (and still connected) has finished or the time-out passed, on every peer.
//
// A client that loads stops handling further messages until the scene is built, so everything the
// server sent after the load applies to the new scene.
class NetworkSceneManager {
public:
    NetworkSceneManager(NetworkManager& manager, SessionContext& session)
        : manager_(manager), session_(session) {}

    // Server: loads `sceneName` on every peer, replacing the current scene (at the end of this frame
    // here). A client's request is refused.
    SceneEventProgressStatus LoadScene(const std::string& sceneName);
    bool IsSceneEventInProgress() const { return eventActive_; }

    engine::Event<ClientId, const std::string&> OnLoad;
    engine::Event<ClientId, const std::string&> OnLoadComplete;
    engine::Event<const std::string&, const std::vector<ClientId>&, const std::vector<ClientId>&>
        OnLoadEventCompleted;

    // ---- used by the manager ----
    void OnSceneUnloading(engine::Scene& scene);
    void OnSceneLoaded(engine::Scene& scene);
    void OnEndFrame();
    void OnClientLeft(ClientId clientId);
    void CheckTimeout(double now);
    // Server: the initial synchronisation for a client (current scene and every spawned object).
    void WriteSynchronize(Writer& writer, ClientId forClient);
    // Server: a client applied its initial synchronisation.
    void OnClientSynchronized(ClientId clientId);
    // Server: a client finished loading.
    bool OnLoadCompleteMessage(ClientId sender, Reader& reader);
    // Client: messages from the server.
    bool OnSynchronizeMessage(std::span<const uint8_t> body);
    bool OnSceneLoadMessage(std::span<const uint8_t> body);
    bool OnEventDoneMessage(Reader& reader);
    void Reset();

private:
    enum class ClientWork { None, Synchronize, Load };

    void FinishEventIfDone(bool timedOut = false);
    void FinishClientWork(bool resume);
    bool ApplyRecords(Reader& reader, bool destroyUnmatched);

    NetworkManager& manager_;
    SessionContext& session_;
    // Server: the load event in progress.
    bool eventActive_ = false;
    bool hostLoadPending_ = false;
    uint32_t eventId_ = 0;
    std::string eventScene_;
    double eventStart_ = 0;
    std::vector<ClientId> outstanding_;
    std::vector<ClientId> completed_;
    // Client: a synchronisation or load waiting for the engine to build the scene.
    ClientWork work_ = ClientWork::None;
    bool workSceneLoaded_ = false;
    uint32_t workEventId_ = 0;
    std::string workScene_;
    std::vector<uint8_t> workBody_;
    size_t workRecordsOffset_ = 0;
};

}  // namespace net
