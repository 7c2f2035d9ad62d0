// A second client process for the matchmaking tests: a game client on its own App that signs in to
// the test's database file, joins the online lobby whose code it is given through the online-play
// screen, over UDP on this machine, and prints its roster once it holds `players` records:
//
//   JoinerHelper <database> <lobby code> <players>
//     prints "roster <id:name,...>", keeps the session for a second and exits 0 (1 on a time-out).

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "services/embedded/EmbeddedBackend.h"
#include "tests/match/MatchWorld.h"
#include "tests/match/OnlineServices.h"
#include "tests/matchmaking/OnlineWorld.h"
#include "tests/matchmaking/Roster.h"

namespace {

int Run(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <database> <lobby code> <players>\n", argv[0]);
        return 2;
    }
    const std::string databasePath = argv[1], lobbyCode = argv[2];
    const int players = std::stoi(argv[3]);

    matchtest::MatchWorld world;
    world.overUdp = true;
    engine::App& app = world.AddPeer("Joiner");
    matchtest::SignIn(world, app, std::make_shared<services::embedded::EmbeddedBackend>(databasePath));
    engine::Task<void> join = matchtest::In(app, [&] {
        LobbyRelayManager& screen = matchmakingtest::OnlineWorld::Screen(app);
        screen.lobbyJoinCodeInputField->SetText(lobbyCode);
        return screen.JoinLobbyWithCode();
    });
    if (!matchtest::StepUntilDone(
            world, [&] { return join.IsDone() && matchtest::MatchWorld::RosterCount(app) == players; })) {
        std::fprintf(stderr, "no full roster: %s\n", matchmakingtest::RosterLine(app).c_str());
        return 1;
    }
    std::printf("roster %s\n", matchmakingtest::RosterLine(app).c_str());
    std::fflush(stdout);
    // Stay a second, so that the test reads the host's roster while this client is in it.
    for (int i = 0; i < 100; ++i) {
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
