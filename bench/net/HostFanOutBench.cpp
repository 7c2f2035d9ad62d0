// The host's frame as the session grows: every client moves its own player, whose owner transform
// state reaches the host at each network tick; the host applies it and forwards it to every other
// client, so a frame carries n(n-1) forwarded states. For 4, 8, 16, 30 and 60 clients the benchmark
// reports the host frame's cost per forwarded state beside the same cost with 8 clients, measured in
// the same run (ratio), and the bytes the host sends per forwarded state (a whole framed message).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/AnchoredTiming.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "net/SpawnManager.h"
#include "tests/support/NetWorld.h"

namespace {

using benchsupport::Median;
using benchsupport::ThreadNs;

constexpr float kFrame = 1.0f / 30.0f;  // one network tick per frame at the default 30 Hz
constexpr size_t kAnchorClients = 8;

struct MovingSession {
    explicit MovingSession(size_t clients) : clients(clients), world(Options(clients)) {
        connected = world.ConnectAll();
        if (!connected) return;
        world.In(0, [&] {
            for (size_t c = 1; c <= clients; ++c) {
                auto* no = world.host().Instantiate("Avatar").GetComponent<net::NetworkObject>();
                (void)no->SpawnWithOwnership(c);
                avatars.push_back(no->NetworkObjectId());
            }
        });
        world.StepFrames(10);
    }

    static testsupport::NetWorldOptions Options(size_t clients) {
        testsupport::NetWorldOptions o;
        o.clients = clients;
        o.dt = kFrame;
        o.setup = [](engine::App& app) {
            app.RegisterTemplate("Avatar", [](engine::GameObject& root) {
                root.AddComponent<net::NetworkObject>();
                root.AddComponent<net::NetworkTransform>();
            });
        };
        o.configure = [clients](net::NetworkManager& m) {
            m.AddNetworkPrefab("Avatar");
            net::TransportSettings settings;
            settings.maxQueueSize = 32 * (clients + 1);
            m.SetTransportSettings(settings);
        };
        return o;
    }

    // Every client moves its player and steps (it sends its state); the states are in flight.
    void MoveClients() {
        for (size_t c = 1; c <= clients; ++c) {
            net::NetworkObject* o = world.manager(c).Spawning().Find(avatars[c - 1]);
            const float t = float(frame) * kFrame + float(c);
            o->transform().SetPositionAndRotation({std::sin(t) * 5, 0, std::cos(t) * 5},
                                                  engine::Quaternion::Euler(0, t * 40, 0));
            world.app(c).Step(kFrame);
        }
        world.network().Advance(kFrame);
        ++frame;
    }

    // Nanoseconds of one host frame, in this thread's CPU time: the machine may be shared, and a
    // frame the scheduler interrupts would otherwise count the other programs' time.
    double TimeHostFrame() {
        const double t0 = ThreadNs();
        world.host().Step(kFrame);
        return ThreadNs() - t0;
    }

    double StatesPerFrame() const { return double(clients) * double(clients - 1); }

    size_t clients;
    testsupport::NetWorld world;
    bool connected = false;
    std::vector<net::ObjectId> avatars;
    int frame = 0;
};

void BM_HostFrameFanOutBesideEightClients(benchmark::State& state) {
    MovingSession session(size_t(state.range(0)));
    MovingSession anchor(kAnchorClients);
    if (!session.connected || !anchor.connected) {
        state.SkipWithError("clients did not connect");
        return;
    }
    std::vector<double> sessionNs, anchorNs;
    const uint64_t hostBytes0 = session.world.manager(0).bytesSent();
    for (auto _ : state) {
        session.MoveClients();
        anchor.MoveClients();
        sessionNs.push_back(session.TimeHostFrame());
        anchorNs.push_back(anchor.TimeHostFrame());
    }
    const double frames = double(sessionNs.size());
    const double perState = Median(sessionNs) / session.StatesPerFrame();
    const double anchorPerState = Median(anchorNs) / anchor.StatesPerFrame();
    state.counters["host_frame_us"] = Median(sessionNs) / 1000;
    state.counters["ns_per_state"] = perState;
    state.counters["ns_per_state_8"] = anchorPerState;
    state.counters["ratio"] = perState / anchorPerState;
    state.counters["bytes_per_state"] =
        double(session.world.manager(0).bytesSent() - hostBytes0) / frames / session.StatesPerFrame();
}
BENCHMARK(BM_HostFrameFanOutBesideEightClients)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(30)
    ->Arg(60)
    ->ArgName("clients")
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
