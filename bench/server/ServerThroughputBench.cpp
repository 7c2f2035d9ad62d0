// Throughput of the services server under load: eight clients at once, each its own signed-in
// session on its own connections, ask for the lobby list or send their lobby's heartbeat over HTTP
// to one server on PostgreSQL. Reported as requests per second of all clients together.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "server/ServerBackend.h"
#include "server/ServicesHttpServer.h"
#include "services/remote/RemoteBackend.h"
#include "tests/support/PostgresCluster.h"

namespace {

constexpr int kClients = 8;
constexpr int kListedLobbies = 40;

// One client: its own back end (connections) and session, and the lobby it hosts.
struct ClientSession {
    std::shared_ptr<services::remote::RemoteBackend> backend;
    std::string token;
    std::string lobbyId;
};

// The server on a database of the process's cluster, with lobbies to list and one session per
// client; made once, before the clients' threads start.
class Stand {
public:
    Stand()
        : backend_(std::make_shared<server::ServerBackend>(
              testsupport::PostgresCluster::Shared().CreateDatabase("throughput"), kClients)),
          // A clock that stands still: the listed lobbies, which get no heartbeat, never expire.
          http_(
              backend_, [] { return 1'000'000.0; }, server::HttpServerOptions{.threads = kClients}, log_) {
        if (!http_.Start()) throw std::runtime_error("the services server cannot listen");
        services::remote::RemoteBackendOptions options{.url = http_.Url()};
        for (int i = 0; i < kClients; ++i) {
            ClientSession& c = clients_.emplace_back();
            c.backend = std::make_shared<services::remote::RemoteBackend>(options);
            c.token = c.backend->accounts().CreateGuest(0).sessionToken;
            c.lobbyId = c.backend->lobbies().Create(c.token, "Client " + std::to_string(i), 8, {}, 0).id;
        }
        // More lobbies than a page, of the searchable kind the game creates.
        for (int i = 0; i < kListedLobbies; ++i) {
            services::CreateLobbyOptions lobby;
            lobby.data["Host Version"] = {services::DataVisibility::Public, "1.0",
                                          services::DataIndex::StringIndex1};
            lobby.data["Is Started"] = {services::DataVisibility::Public, "False", services::DataIndex::None};
            std::string host = backend_->accounts().CreateGuest(0).sessionToken;
            backend_->lobbies().Create(host, "Lobby " + std::to_string(i), 8, lobby, 0);
        }
    }
    ~Stand() { http_.Stop(); }

    ClientSession& client(int index) { return clients_[size_t(index)]; }

private:
    engine::Log log_;
    std::shared_ptr<server::ServerBackend> backend_;
    server::ServicesHttpServer http_;
    std::vector<ClientSession> clients_;
};

Stand& TheStand() {
    static Stand stand;
    return stand;
}

// Runs one request per iteration; a request the server answers as unavailable (its database gave up
// on a conflict, say) is counted apart, so that the figures show it instead of ending the run.
template <class Request>
void RunRequests(benchmark::State& state, Request request) {
    int64_t unavailable = 0;
    for (auto _ : state) {
        try {
            request();
        } catch (const services::backend::BackendUnavailable&) {
            ++unavailable;
        }
    }
    state.counters["requests_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["unavailable"] = benchmark::Counter(double(unavailable));
}

void BM_ServerLobbyQuery(benchmark::State& state) {
    ClientSession& c = TheStand().client(state.thread_index());
    services::QueryLobbiesOptions sameVersion;
    sameVersion.filters = {{services::QueryField::StringIndex1, "1.0", services::QueryOp::Equal}};
    RunRequests(state,
                [&] { benchmark::DoNotOptimize(c.backend->lobbies().Query(c.token, sameVersion, 0)); });
}
BENCHMARK(BM_ServerLobbyQuery)->Threads(1)->Threads(kClients)->UseRealTime();

void BM_ServerLobbyHeartbeat(benchmark::State& state) {
    ClientSession& c = TheStand().client(state.thread_index());
    RunRequests(state, [&] { c.backend->lobbies().Heartbeat(c.token, c.lobbyId, 0); });
}
BENCHMARK(BM_ServerLobbyHeartbeat)->Threads(1)->Threads(kClients)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
