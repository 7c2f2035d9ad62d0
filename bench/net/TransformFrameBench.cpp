// One host frame with 30 clients, each moving its own player, whose owner transforms arrive at every
// network tick: the host applies each (interpolating) and forwards it to the 29 other clients. Also
// reports the bytes per second the host sends to each client and each client sends to the host.
#include <benchmark/benchmark.h>

#include "bench/net/MovingPlayers.h"

namespace {

constexpr size_t kClients = 30;
using benchsupport::kTickFrame;

void BM_HostFrameWith30MovingClients(benchmark::State& state) {
    testsupport::NetWorld world(benchsupport::MovingPlayerOptions(
        kClients, testsupport::NetTransportKind::Memory, [](net::TransportSettings& settings) {
            settings.maxPayloadSize = 360 * 31 + 3600;
            settings.maxQueueSize = 32 * 31;
        }));
    if (!world.ConnectAll()) {
        state.SkipWithError("clients did not connect");
        return;
    }
    const std::vector<net::ObjectId> avatars = benchsupport::SpawnPlayers(world);
    world.StepFrames(10);

    auto moveClients = [&](int frame) {
        for (size_t c = 1; c <= kClients; ++c)
            benchsupport::MoveAndStepClient(world, c, avatars[c - 1], frame);
        world.network().Advance(kTickFrame);
    };
    const uint64_t hostBytes0 = world.manager(0).bytesSent();
    const uint64_t clientBytes0 = world.manager(1).bytesSent();
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moveClients(frame++);
        state.ResumeTiming();
        world.host().Step(kTickFrame);
    }
    const double seconds = frame * double(kTickFrame);
    state.counters["host_to_client_Bps"] =
        double(world.manager(0).bytesSent() - hostBytes0) / kClients / seconds;
    state.counters["client_to_host_Bps"] = double(world.manager(1).bytesSent() - clientBytes0) / seconds;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostFrameWith30MovingClients)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
