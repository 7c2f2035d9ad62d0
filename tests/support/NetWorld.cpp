/*
 * Builds a host and its clients as separate Apps in one process and runs them over either an
 * in-memory network or ENet on the loopback. The constructor only creates and configures the
 * peers; StartHost and StartClient bring them online, and ConnectAll does both in order. Calls
 * into a peer go through In, which makes that peer's App current first.
 */
#include "tests/support/NetWorld.h"

#include <chrono>
#include <thread>

#include "engine/Assert.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "net/EnetTransport.h"

namespace testsupport {

NetWorld::NetWorld(NetWorldOptions options)
    : options_(std::move(options)), network_(std::make_unique<net::MemoryNetwork>(7)) {
    net::LinkConditions link;
    link.latency = options_.latency;
    network_->SetDefaultLink(link);
    // The count leaves out the host, so the loop includes its upper bound: 3 clients make 4 Apps,
    // with the host at index 0.
    for (size_t i = 0; i <= options_.clients; ++i) {
        engine::App& app = apps_.Add(i == 0 ? "host" : "client" + std::to_string(i));
        engine::App::Scope scope(app);
        if (i < options_.clockOffsets.size()) {
            // Both clocks move by the same offset, before setup and the manager can read either of
            // them.
            app.time().realtimeSinceStartup += options_.clockOffsets[i];
            app.time().unscaledTime += float(options_.clockOffsets[i]);
        }
        if (options_.setup) options_.setup(app);
        engine::GameObject& object = app.CreateGameObject("NetworkManager");
        auto& manager = object.AddComponent<net::NetworkManager>();
        manager.SetTransport(MakeTransport(app, i));
        if (options_.transport == NetTransportKind::Enet) {
            net::TransportSettings settings;
            settings.connectTimeout = 5;
            settings.disconnectTimeout = 5;
            manager.SetTransportSettings(settings);
        }
        if (options_.configure) options_.configure(manager);
        managers_.emplace_back(manager);
    }
}

NetWorld::~NetWorld() = default;

std::unique_ptr<net::Transport> NetWorld::MakeTransport(engine::App& app, size_t index) {
    if (options_.transport == NetTransportKind::Enet) {
        auto transport = std::make_unique<net::EnetTransport>(&app.log());
        net::EnetConnectionData data;
        data.address = "127.0.0.1";
        data.port = 0;  // the host binds any free port; clients learn it when they start
        data.listenAddress = "127.0.0.1";
        transport->SetConnectionData(data);
        return transport;
    }
    // Every peer gets the same "host" address, while its own name differs: the host uses "host"
    // and a client its App name, such as "client2".
    return std::make_unique<net::MemoryTransport>(*network_, "host", index == 0 ? "host" : app.name(),
                                                  &app.log());
}

net::NetworkManager& NetWorld::manager(size_t i) {
    net::NetworkManager* m = managers_.at(i).Get();
    // The reference does not keep the manager alive, so a test that destroyed the object stops
    // here instead of using a null pointer.
    ENGINE_ASSERT(m, "the peer's manager was destroyed");
    return *m;
}

void NetWorld::Step() {
    // The network moves first, so the Apps step against a network clock that has already reached
    // this frame.
    network_->Advance(options_.dt);
    for (size_t i = 0; i < apps_.size(); ++i) apps_[i].Step(options_.dt);
    // Real sockets: give the loopback a moment so a bounded number of frames covers a round trip.
    if (options_.transport == NetTransportKind::Enet)
        std::this_thread::sleep_for(std::chrono::microseconds(300));
}

void NetWorld::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

bool NetWorld::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

bool NetWorld::StartHost() {
    return In(0, [&] { return manager(0).StartHost(); });
}

bool NetWorld::StartClient(size_t i) {
    if (options_.transport == NetTransportKind::Enet) {
        auto* host = dynamic_cast<net::EnetTransport*>(manager(0).GetTransport());
        auto* client = dynamic_cast<net::EnetTransport*>(manager(i).GetTransport());
        net::EnetConnectionData data;
        data.address = "127.0.0.1";
        // The real port is known only once the host has bound one, so with ENet the host must be
        // started before any client.
        data.port = host ? host->BoundPort() : 0;
        client->SetConnectionData(data);
    }
    return In(i, [&] { return manager(i).StartClient(); });
}

bool NetWorld::ConnectAll(int maxFramesPerClient) {
    if (!manager(0).IsListening() && !StartHost()) return false;
    for (size_t i = 1; i < size(); ++i) {
        if (!StartClient(i)) return false;
        // A client must be connected before the next one starts, which keeps the joining order
        // fixed. The frame limit applies to each client: 3 clients at 300 may take up to 900
        // frames.
        if (!StepUntil([&] { return IsConnected(i); }, maxFramesPerClient)) return false;
    }
    return true;
}

void NetWorld::LoadSceneEverywhere(const std::string& scene) {
    for (size_t i = 0; i < size(); ++i) In(i, [&] { return app(i).sceneManager().LoadScene(scene); });
    Step();
}

}  // namespace testsupport
