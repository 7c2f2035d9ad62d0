// Cost of remote calls: delivering one received call (decode, sender check, run), and one call from
// the host to a client end to end (send, batch, transport, receive, run), per call. Also the bytes a
// call with 32 bytes of parameters takes through the manager, beside those 32 bytes.
#include <benchmark/benchmark.h>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/RpcDispatcher.h"
#include "net/SpawnManager.h"
#include "tests/support/NetWorld.h"

namespace {

// A host and one client share a process, and the target object's copy on the client counts the
// calls that reach it. One benchmark hands a prepared message straight to the client's dispatcher;
// the other two call on the host's copy and step the whole world. Each builds its own RpcWorld, so
// the counters start at zero and must equal the number of calls made by the end.
class BenchTarget : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(BenchTarget, NET_RPC(HitRpc, net::Target::NotServer, net::From::Server),
                  NET_RPC(MoveRpc, net::Target::NotServer, net::From::Server))
    void HitRpc(int amount, float force) {
        NET_RPC_SEND(HitRpc, amount, force);
        hits += amount;
        total += force;
    }
    // Eight floats: 32 bytes of parameters.
    void MoveRpc(float a, float b, float c, float d, float e, float f, float g, float h) {
        NET_RPC_SEND(MoveRpc, a, b, c, d, e, f, g, h);
        total += a + b + c + d + e + f + g + h;
        ++moves;
    }
    int64_t hits = 0;
    int64_t moves = 0;
    float total = 0;
};

struct RpcWorld {
    testsupport::NetWorld world;
    net::ObjectId id = 0;
    // Connecting comes first, then the spawn, and the id is read only after Spawn. The frames
    // stepped last let the client receive its copy, which at(1) needs.
    RpcWorld() : world(Options()) {
        world.ConnectAll();
        world.In(0, [&] {
            auto* no = world.host().Instantiate("Target").GetComponent<net::NetworkObject>();
            (void)no->Spawn();
            id = no->NetworkObjectId();
        });
        world.StepFrames(3);
    }
    // Static because it runs in the constructor's initialiser list, before world exists.
    static testsupport::NetWorldOptions Options() {
        testsupport::NetWorldOptions o;
        o.clients = 1;
        o.setup = [](engine::App& app) {
            app.RegisterTemplate("Target", [](engine::GameObject& root) {
                root.AddComponent<net::NetworkObject>();
                root.AddComponent<BenchTarget>();
            });
        };
        o.configure = [](net::NetworkManager& m) { m.AddNetworkPrefab("Target"); };
        return o;
    }
    // Peer 0 is the host and 1 the client; the result is null when that peer has no object with
    // this id.
    BenchTarget* at(size_t i) {
        net::NetworkObject* o = world.manager(i).Spawning().Find(id);
        return o ? o->GetComponent<BenchTarget>() : nullptr;
    }
};

void BM_RpcDeliverReceivedCall(benchmark::State& state) {
    RpcWorld w;
    // The message the host sends for HitRpc(1, 0.5f), as the client receives it.
    net::Writer body;
    body.WriteVarUInt(w.id);
    body.WriteVarUInt(0);
    // The lookup goes by name, so the string must match the NET_RPC entry. The table's id is
    // doubled on the wire: an id of 3 would be written as 6.
    body.WriteVarUInt(BenchTarget::StaticRpcTable().FindByName(net::Hash32("HitRpc"))->id * 2);
    // Arguments follow in HitRpc's parameter order, amount and then force.
    body.WriteVarInt(1);
    body.WriteFloat(0.5f);
    engine::App::Scope scope(w.world.app(1));
    net::RpcDispatcher& calls = w.world.manager(1).Calls();
    // The sender is the server because HitRpc is declared From::Server. The same body serves every
    // iteration.
    for (auto _ : state) benchmark::DoNotOptimize(calls.OnRemoteCall(net::ServerClientId, body.Data()));
    if (w.at(1)->hits != int64_t(state.iterations())) state.SkipWithError("calls were not delivered");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RpcDeliverReceivedCall);

void BM_RpcHostToClientEndToEnd(benchmark::State& state) {
    RpcWorld w;
    BenchTarget* host = w.at(0);
    const int perFrame = int(state.range(0));
    for (auto _ : state) {
        w.world.In(0, [&] {
            for (int i = 0; i < perFrame; ++i) host->HitRpc(1, 0.25f);
        });
        // No frame follows the loop, so the last iteration's calls count only if this single Step
        // carries them to the client.
        w.world.Step();
    }
    if (w.at(1)->hits != int64_t(state.iterations()) * perFrame) state.SkipWithError("calls were lost");
    state.SetItemsProcessed(state.iterations() * perFrame);
}
BENCHMARK(BM_RpcHostToClientEndToEnd)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_RpcBytesPerCallOf32Bytes(benchmark::State& state) {
    RpcWorld w;
    BenchTarget* host = w.at(0);
    constexpr int kPerFrame = 100;
    constexpr double kPayload = 32;
    // Taken after connecting and spawning, so that traffic stays out of the result.
    const uint64_t bytes0 = w.world.manager(0).bytesSent();
    for (auto _ : state) {
        w.world.In(0, [&] {
            for (int i = 0; i < kPerFrame; ++i) host->MoveRpc(1, 2, 3, 4, 5, 6, 7, float(i));
        });
        w.world.Step();
    }
    const double calls = double(state.iterations()) * kPerFrame;
    if (w.at(1)->moves != int64_t(calls)) state.SkipWithError("calls were lost");
    // Everything the host sent during the loop is shared among the calls: 4000 bytes for 100 calls
    // would give 40 per call and a ratio of 1.25.
    const double perCall = double(w.world.manager(0).bytesSent() - bytes0) / calls;
    state.counters["bytes_per_call"] = perCall;
    state.counters["payload_bytes"] = kPayload;
    state.counters["ratio"] = perCall / kPayload;
    state.SetItemsProcessed(int64_t(calls));
}
BENCHMARK(BM_RpcBytesPerCallOf32Bytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
