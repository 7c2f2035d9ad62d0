// One host frame with 30 clients, each moving its own player, whose owner transforms arrive at every
// network tick: the host applies each (interpolating) and forwards it to the 29 other clients. Also
// reports the bytes per second the host sends to each client and each client sends to the host.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "net/SpawnManager.h"
#include "tests/support/NetWorld.h"

namespace {

constexpr size_t kClients = 30;
constexpr float kFrame = 1.0f / 30.0f;  // one network tick per frame at the default 30 Hz

void BM_HostFrameWith30MovingClients(benchmark::State& state) {
    testsupport::NetWorldOptions o;
    o.clients = kClients;
    o.dt = kFrame;
    o.setup = [](engine::App& app) {
        app.RegisterTemplate("Avatar", [](engine::GameObject& root) {
            root.AddComponent<net::NetworkObject>();
            root.AddComponent<net::NetworkTransform>();
        });
    };
    o.configure = [](net::NetworkManager& m) {
        m.AddNetworkPrefab("Avatar");
        net::TransportSettings settings;
        settings.maxPayloadSize = 360 * 31 + 3600;
        settings.maxQueueSize = 32 * 31;
        m.SetTransportSettings(settings);
    };
    testsupport::NetWorld world(o);
    if (!world.ConnectAll()) {
        state.SkipWithError("clients did not connect");
        return;
    }
    std::vector<net::ObjectId> avatars;
    world.In(0, [&] {
        for (size_t c = 1; c <= kClients; ++c) {
            auto* no = world.host().Instantiate("Avatar").GetComponent<net::NetworkObject>();
            (void)no->SpawnWithOwnership(c);
            avatars.push_back(no->NetworkObjectId());
        }
    });
    world.StepFrames(10);

    auto moveClients = [&](int frame) {
        for (size_t c = 1; c <= kClients; ++c) {
            net::NetworkObject* o = world.manager(c).Spawning().Find(avatars[c - 1]);
            float t = float(frame) * kFrame + float(c);
            o->transform().SetPositionAndRotation({std::sin(t) * 5, 0, std::cos(t) * 5},
                                                  engine::Quaternion::Euler(0, t * 40, 0));
            world.app(c).Step(kFrame);  // the owner sends its new state at this tick
        }
        world.network().Advance(kFrame);
    };
    const uint64_t hostBytes0 = world.manager(0).bytesSent();
    const uint64_t clientBytes0 = world.manager(1).bytesSent();
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moveClients(frame++);
        state.ResumeTiming();
        world.host().Step(kFrame);
    }
    const double seconds = frame * double(kFrame);
    state.counters["host_to_client_Bps"] =
        double(world.manager(0).bytesSent() - hostBytes0) / kClients / seconds;
    state.counters["client_to_host_Bps"] = double(world.manager(1).bytesSent() - clientBytes0) / seconds;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostFrameWith30MovingClients)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
