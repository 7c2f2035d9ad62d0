// A second client process for the services tests: it opens the same database file as the test,
// signs in as its own guest, prints "ready" and does what its command line asks, printing its
// results on stdout.
//
//   ServicesHelper <database> <data folder> join-and-host <lobby code>
//     joins the lobby, creates a lobby "Helper Lobby", prints "joined <lobby id> <player count>" and
//     "hosting <lobby id>".
//   ServicesHelper <database> <data folder> save <count>
//     saves `count` cloud items one transaction after another, then prints "saved <count>".

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/log/Log.h"
#include "services/Services.h"
#include "services/embedded/EmbeddedBackend.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

int Run(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <database> <data folder> <command> <argument>\n", argv[0]);
        return 2;
    }
    const std::string databasePath = argv[1], dataDir = argv[2], command = argv[3], argument = argv[4];

    services::ServicesOptions options;
    options.dataDir = dataDir;
    options.backend = std::make_shared<services::embedded::EmbeddedBackend>(databasePath);
    servicestest::Client client("helper", dataDir, options);
    client.Await(client.services.Core().Initialize());
    client.Await(client.auth().SignInAnonymously());
    std::printf("ready\n");
    std::fflush(stdout);

    if (command == "join-and-host") {
        services::Lobby joined = client.Await(client.lobby().JoinLobbyByCode(argument));
        std::printf("joined %s %zu\n", joined.id.c_str(), joined.players.size());
        services::Lobby hosted = client.Await(client.lobby().CreateLobby("Helper Lobby", 4));
        std::printf("hosting %s\n", hosted.id.c_str());
    } else if (command == "save") {
        int count = std::atoi(argument.c_str());
        for (int i = 0; i < count; ++i)
            client.Await(
                client.services.CloudSave().Save({{"helper_" + std::to_string(i), std::to_string(i)}}));
        std::printf("saved %d\n", count);
    } else {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "helper failed: %s\n", e.what());
        return 1;
    }
}
