// The host's frame over ENet on 127.0.0.1 with 30 clients, each moving its own player, beside its
// anchor: a plain ENet program moving the same datagrams (30 received from the clients, one sent to
// each of them, of the sizes the session's own take) through one server host. Both are timed in the
// same run, in this thread's CPU time (the socket calls run in it; the machine may be shared), and
// the benchmark reports both and their ratio.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/AnchoredTiming.h"
#include "bench/net/MovingPlayers.h"

namespace {

using benchsupport::Median;
using benchsupport::ThreadNs;

constexpr size_t kClients = 30;
using benchsupport::kTickFrame;
// Loopback delivers within microseconds; the host's frame starts once every datagram is there.
constexpr auto kDeliveryWait = std::chrono::microseconds(400);

struct EnetSession {
    EnetSession()
        : world(benchsupport::MovingPlayerOptions(kClients, testsupport::NetTransportKind::Enet,
                                                  [](net::TransportSettings& settings) {
                                                      settings.maxPlayers = kClients + 1;
                                                      settings.maxConnectionsPerAddress = kClients + 1;
                                                      settings.maxQueueSize = 64 * (kClients + 1);
                                                  })) {
        connected = world.ConnectAll(600);
        if (!connected) return;
        avatars = benchsupport::SpawnPlayers(world);
        for (int i = 0; i < 20; ++i) Frame();
    }
    // One frame: the clients move and send, then (timed) the host's frame. Returns its CPU time.
    double Frame() {
        for (size_t c = 1; c <= kClients; ++c)
            benchsupport::MoveAndStepClient(world, c, avatars[c - 1], frame);
        ++frame;
        std::this_thread::sleep_for(kDeliveryWait);
        const double t0 = ThreadNs();
        world.host().Step(kTickFrame);
        return ThreadNs() - t0;
    }

    testsupport::NetWorld world;
    bool connected = false;
    std::vector<net::ObjectId> avatars;
    int frame = 0;
};

// One server host and 30 client hosts of plain ENet on 127.0.0.1, used the way a program without
// the session would: each frame the clients send, the server takes every datagram and sends one back
// to each client.
struct RawEnet {
    RawEnet() {
        if (enet_initialize() != 0) return;
        initialised = true;
        ENetAddress bind{};
        enet_address_set_host(&bind, "127.0.0.1");
        bind.port = 0;
        server = enet_host_create(&bind, kClients + 1, 2, 0, 0);
        if (!server) return;
        ENetAddress target{};
        enet_address_set_host(&target, "127.0.0.1");
        target.port = server->address.port;
        for (size_t c = 0; c < kClients; ++c) {
            ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
            if (!client || !enet_host_connect(client, &target, 2, 0)) return;
            clients.push_back(client);
        }
        // Connect everyone: service both sides until the server saw every client.
        size_t accepted = 0;
        for (int round = 0; round < 2000 && accepted < kClients; ++round) {
            ENetEvent event;
            for (ENetHost* client : clients)
                while (enet_host_service(client, &event, 0) > 0) {
                }
            while (enet_host_service(server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT) peers.push_back(event.peer);
            accepted = peers.size();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ready = accepted == kClients;
    }
    ~RawEnet() {
        for (ENetHost* client : clients) enet_host_destroy(client);
        if (server) enet_host_destroy(server);
        if (initialised) enet_deinitialize();
    }
    double Frame(size_t clientBytes, size_t serverBytes) {
        std::vector<uint8_t> up(clientBytes, 7), down(serverBytes, 9);
        ENetEvent event;
        for (ENetHost* client : clients) {
            while (enet_host_service(client, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            enet_peer_send(&client->peers[0], 0,
                           enet_packet_create(up.data(), up.size(), ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(client);
        }
        std::this_thread::sleep_for(kDeliveryWait);
        const double t0 = ThreadNs();
        while (enet_host_service(server, &event, 0) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
            received.assign(event.packet->data, event.packet->data + event.packet->dataLength);
            enet_packet_destroy(event.packet);
        }
        for (ENetPeer* peer : peers)
            enet_peer_send(peer, 0, enet_packet_create(down.data(), down.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(server);
        return ThreadNs() - t0;
    }

    bool initialised = false, ready = false;
    ENetHost* server = nullptr;
    std::vector<ENetHost*> clients;
    std::vector<ENetPeer*> peers;
    std::vector<uint8_t> received;
};

void BM_EnetHostFrameBesideRawEnet(benchmark::State& state) {
    EnetSession session;
    if (!session.connected) {
        state.SkipWithError("clients did not connect over ENet");
        return;
    }
    // The sizes of the session's own datagrams, from frames before the timed ones.
    const uint64_t host0 = session.world.manager(0).bytesSent(),
                   client0 = session.world.manager(1).bytesSent();
    const uint64_t hostPayloads0 = session.world.manager(0).payloadsSent();
    const uint64_t clientPayloads0 = session.world.manager(1).payloadsSent();
    for (int i = 0; i < 30; ++i) session.Frame();
    const size_t hostBytes =
        size_t((session.world.manager(0).bytesSent() - host0) /
               std::max<uint64_t>(1, session.world.manager(0).payloadsSent() - hostPayloads0));
    const size_t clientBytes =
        size_t((session.world.manager(1).bytesSent() - client0) /
               std::max<uint64_t>(1, session.world.manager(1).payloadsSent() - clientPayloads0));
    RawEnet raw;
    if (!raw.ready) {
        state.SkipWithError("the plain ENet clients did not connect");
        return;
    }
    for (int i = 0; i < 30; ++i) raw.Frame(clientBytes, hostBytes);
    std::vector<double> hostNs, rawNs;
    for (auto _ : state) {
        hostNs.push_back(session.Frame());
        rawNs.push_back(raw.Frame(clientBytes, hostBytes));
    }
    state.counters["host_frame_us"] = Median(hostNs) / 1000;
    state.counters["raw_enet_us"] = Median(rawNs) / 1000;
    state.counters["ratio"] = Median(hostNs) / Median(rawNs);
    state.counters["host_datagram_bytes"] = double(hostBytes);
    state.counters["client_datagram_bytes"] = double(clientBytes);
}
BENCHMARK(BM_EnetHostFrameBesideRawEnet)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
