/*
 * Takes one part of the running services away from a signed-in client, brings it back, and
 * compares what the client sees before and after. The test walks a table of cases, and each round
 * builds its own server, data folder and clock. The host client created before the stop is the one
 * used after the start, so its later calls rest on the session it already had. A second client
 * then joins the host's lobby by code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/Exceptions.h"
#include "tests/server/TestServer.h"
#include "tests/services/ServicesTestWorld.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TempDir.h"

namespace {

using servicestest::Client;
using Items = std::map<std::string, std::string>;

// A player mid-session (signed in, records saved, hosting a lobby) while the services go down and
// come back: its session token still works, everything saved before loads after, its lobby is still
// there, and it never signs in again.
TEST(ServerRestartTests, APlayerMidSessionLosesNothingWhenTheServicesRestart) {
    struct Case {
        const char* what;
        std::function<void(servertest::TestServer&)> stop, start;
    };
    // The first case restarts on server.port(), which keeps its value across Stop, so the address
    // the host already connected to stays valid. The second stops the cluster shared by the whole
    // process, so its start must run before any later test needs a database.
    const std::vector<Case> cases = {
        {"a new services server on the same database and port", [](auto& server) { server.Stop(); },
         [](auto& server) { server.Start(server.port()); }},
        {"the database", [](auto&) { testsupport::PostgresCluster::Shared().Stop(); },
         [](auto&) { testsupport::PostgresCluster::Shared().Start(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        servicestest::TestClock clock;
        servertest::TestServer server(clock.Fn());
        auto clientOf = [&](const std::string& name) {
            services::ServicesOptions options;
            options.dataDir = dir.path() + "/" + name;
            options.clock = clock.Fn();
            options.backend = server.Connect();
            return std::make_unique<Client>(name, options.dataDir, options);
        };
        auto host = clientOf("host");
        host->Await(host->auth().SignUpWithUsernamePassword("restart.host", "long enough"));
        const std::string playerId = host->auth().PlayerId();
        const std::string name = host->Await(host->auth().GetPlayerName(true));
        const Items saved = {{"currency", R"({"Quazels":150})"}, {"user_data", R"({"Username":"Host"})"}};
        host->Await(host->services.CloudSave().Save(saved));
        services::Lobby lobby = host->Await(host->lobby().CreateLobby("Across a restart", 4));
        // Counted only from here, after the sign-up, so both must still be 0 at the end; a silent
        // sign-out and new sign-in would show up as 1 and 1.
        int signIns = 0, signOuts = 0;
        host->auth().signedIn.Add([&] { ++signIns; });
        host->auth().signedOut.Add([&] { ++signOuts; });

        c.stop(server);
        // While the services are down a call fails as unavailable, and the session is kept.
        EXPECT_EQ(host->Fail<services::CloudSaveException>(host->services.CloudSave().LoadAll()).code(),
                  services::CloudSaveErrorCode::ServiceUnavailable);
        EXPECT_TRUE(host->auth().IsSignedIn());
        c.start(server);

        EXPECT_EQ(host->Await(host->services.CloudSave().LoadAll()), saved);
        host->Await(host->lobby().SendHeartbeatPing(lobby.id));
        EXPECT_EQ(host->Await(host->auth().GetPlayerName(true)), name);
        // A client with a folder of its own has to get the lobby from the services, so its 2
        // players are the host from before the restart plus itself.
        auto guest = clientOf("guest");
        guest->Await(guest->auth().SignInAnonymously());
        services::Lobby joined = guest->Await(guest->lobby().JoinLobbyByCode(lobby.lobbyCode));
        EXPECT_EQ(joined.id, lobby.id);
        EXPECT_EQ(joined.hostId, playerId);
        EXPECT_EQ(joined.players.size(), 2u);
        EXPECT_TRUE(host->auth().IsSignedIn());
        EXPECT_EQ(host->auth().PlayerId(), playerId);
        EXPECT_EQ(signIns, 0);
        EXPECT_EQ(signOuts, 0);
    }
}

}  // namespace
