// Latency of the embedded back end's busiest calls, without an App: what one worker thread spends
// per call on a database file in a temporary folder.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "services/embedded/AccountStore.h"
#include "services/embedded/CloudSaveStore.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/embedded/LobbyStore.h"
#include "tests/support/TempDir.h"

namespace {

using services::embedded::EmbeddedBackend;

// Members initialise in declaration order, which the code relies on: the folder exists before the
// database file is opened in it, and the back end is ready before the guest account that yields
// the token. Destruction runs backwards, so the back end goes before its folder.
struct Fixture {
    testsupport::TempDir dir;
    EmbeddedBackend backend{EmbeddedBackend::DatabasePath(dir.path())};
    std::string token = backend.accounts().CreateGuest(0).sessionToken;
    std::string lobbyId;

    // Each lobby gets a guest of its own as host, so the fixture's token hosts none of them. The
    // id kept is that of the last lobby, and it stays empty when the count is 0.
    explicit Fixture(int lobbies) {
        for (int i = 0; i < lobbies; ++i) {
            services::CreateLobbyOptions options;
            options.data["Host Version"] = {services::DataVisibility::Public, "1.0",
                                            services::DataIndex::StringIndex1};
            options.data["Is Started"] = {services::DataVisibility::Public, "False",
                                          services::DataIndex::None};
            auto host = backend.accounts().CreateGuest(0).sessionToken;
            lobbyId = backend.lobbies().Create(host, "Lobby " + std::to_string(i), 8, options, 0).id;
        }
    }
};

void BM_LobbyQueryDefaultPage(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(f.backend.lobbies().Query(f.token, {}, 1));
}
BENCHMARK(BM_LobbyQueryDefaultPage)->Arg(10)->Arg(200);

void BM_LobbyHeartbeat(benchmark::State& state) {
    testsupport::TempDir dir;
    EmbeddedBackend backend{EmbeddedBackend::DatabasePath(dir.path())};
    std::string host = backend.accounts().CreateGuest(0).sessionToken;
    std::string id = backend.lobbies().Create(host, "Heartbeat", 8, {}, 0).id;
    // The time grows by 1 per call, so the first heartbeat carries 2, the next 3, and no two are
    // alike.
    double now = 1;
    for (auto _ : state) backend.lobbies().Heartbeat(host, id, now += 1);
}
BENCHMARK(BM_LobbyHeartbeat);

void BM_CloudSaveOneRecord(benchmark::State& state) {
    // Saving needs only the signed-in guest, so no lobbies are made.
    Fixture f(0);
    std::map<std::string, std::string> item = {{"currency", R"({"Quazels":100})"}};
    for (auto _ : state) f.backend.cloudSaves().Save(f.token, item, 1);
}
BENCHMARK(BM_CloudSaveOneRecord);

}  // namespace

BENCHMARK_MAIN();
