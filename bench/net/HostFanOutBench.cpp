// The host's frame as the session grows: every client moves its own player, whose owner transform
// state reaches the host at each network tick; the host applies it and forwards it to every other
// client, so a frame carries n(n-1) forwarded states. For 4, 8, 16, 30 and 60 clients the benchmark
// reports the host frame's cost per forwarded state beside the same cost with 8 clients, measured in
// the same run (ratio), and the bytes the host sends per forwarded state (a whole framed message).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/AnchoredTiming.h"
#include "bench/net/MovingPlayers.h"

namespace {

using benchsupport::Median;
using benchsupport::ThreadNs;

using benchsupport::kTickFrame;
constexpr size_t kAnchorClients = 8;

struct MovingSession {
    explicit MovingSession(size_t clients)
        : clients(clients),
          world(benchsupport::MovingPlayerOptions(
              clients, testsupport::NetTransportKind::Memory,
              [clients](net::TransportSettings& settings) { settings.maxQueueSize = 32 * (clients + 1); })) {
        connected = world.ConnectAll();
        if (!connected) return;
        avatars = benchsupport::SpawnPlayers(world);
        world.StepFrames(10);
    }

    // Every client moves its player and steps (it sends its state); the states are in flight.
    void MoveClients() {
        for (size_t c = 1; c <= clients; ++c)
            benchsupport::MoveAndStepClient(world, c, avatars[c - 1], frame);
        world.network().Advance(kTickFrame);
        ++frame;
    }

    // Nanoseconds of one host frame, in this thread's CPU time: the machine may be shared, and a
    // frame the scheduler interrupts would otherwise count the other programs' time.
    double TimeHostFrame() {
        const double t0 = ThreadNs();
        world.host().Step(kTickFrame);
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
