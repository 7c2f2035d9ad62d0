#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Ref.h"
#include "net/MemoryTransport.h"
#include "net/NetworkManager.h"
#include "tests/support/AppWorld.h"

namespace testsupport {

enum class NetTransportKind { Memory, Enet };

struct NetWorldOptions {
    size_t clients = 3;
    float dt = 0.02f;
    // One-way latency of every link of the in-memory network, seconds.
    double latency = 0;
    // Seconds added to each peer's clock at creation (host first; missing entries are 0).
    std::vector<double> clockOffsets;
    NetTransportKind transport = NetTransportKind::Memory;
    // Runs for every App, with it current, before its manager exists (scenes, templates).
    std::function<void(engine::App&)> setup;
    // Runs for every manager after it is created (prefabs, approval, settings).
    std::function<void(net::NetworkManager&)> configure;
};

// A host and N clients, each an App with a manager object (NetworkManager plus its transport), stepped
// together frame by frame with a fixed dt. Over the in-memory network the clock is the stepped one:
// each Step advances the network by dt, then steps every App in order (host first). Over ENet the
// transport runs on real time; loops that wait for it are bounded by frame counts.
class NetWorld {
public:
    explicit NetWorld(NetWorldOptions options = {});
    ~NetWorld();
    NetWorld(const NetWorld&) = delete;
    NetWorld& operator=(const NetWorld&) = delete;

    // Peers: 0 is the host, 1..N the clients.
    size_t size() const { return apps_.size(); }
    engine::App& app(size_t i) { return apps_[i]; }
    engine::App& host() { return apps_[0]; }
    net::NetworkManager& manager(size_t i);
    net::MemoryNetwork& network() { return *network_; }
    const NetWorldOptions& options() const { return options_; }
    float dt() const { return options_.dt; }

    // Runs `fn` with peer i's App current (per-App state is read through App::Current()).
    template <class F>
    auto In(size_t i, F&& fn) {
        engine::App::Scope scope(app(i));
        return fn();
    }

    void Step();
    void StepFrames(int frames);
    // Steps until `done` holds (checked before each frame), at most maxFrames; true if it held.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 500);

    bool StartHost();
    bool StartClient(size_t i);
    // Host, then every client in turn, each stepped until it reports itself connected.
    bool ConnectAll(int maxFramesPerClient = 300);
    bool IsConnected(size_t i) { return manager(i).IsConnectedClient(); }
    // A plain (not networked) load of `scene` on every App, one frame stepped.
    void LoadSceneEverywhere(const std::string& scene);

private:
    std::unique_ptr<net::Transport> MakeTransport(engine::App& app, size_t index);

    NetWorldOptions options_;
    std::unique_ptr<net::MemoryNetwork> network_;  // outlives every App's transport
    AppWorld apps_;
    std::vector<engine::Ref<net::NetworkManager>> managers_;
};

}  // namespace testsupport
