#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TempDir.h"

namespace {

// Two players on "different machines": client processes that share nothing but the services
// server's address. The services server and the relay are the executables an operator starts, on a
// database of their own; one client hosts a lobby, the other joins it by its code, and their session
// runs through the relay.
TEST(TwoMachines, ClientProcessesMeetByLobbyCodeAndPlayThroughTheRelay) {
    const std::string database = testsupport::PostgresCluster::Shared().CreateDatabase("two_machines");

    testsupport::ChildProcess relay(PARTYGAME_RELAY_PATH, {"--listen", "127.0.0.1:0", "--database", database},
                                    true);
    const std::optional<std::string> relayAt = relay.WaitForLine("relay: listening on ", 30);
    ASSERT_TRUE(relayAt) << relay.output();
    testsupport::ChildProcess services(
        PARTYGAME_SERVICES_PATH,
        {"--listen", "127.0.0.1:0", "--database", database, "--relay", *relayAt, "--threads", "4"}, true);
    const std::optional<std::string> url = services.WaitForLine("services server: serving on ", 30);
    ASSERT_TRUE(url) << services.output();

    testsupport::TempDir dir;
    testsupport::ChildProcess host(TEST_HELPER_PATH, {*url, dir.path() + "/host", "host"});
    const std::optional<std::string> hosting = host.WaitForLine("lobby ", 60);
    ASSERT_TRUE(hosting && hosting->ends_with(" listening")) << host.output();
    const std::string lobbyCode = hosting->substr(0, hosting->find(' '));

    testsupport::ChildProcess client(TEST_HELPER_PATH, {*url, dir.path() + "/client", "join", lobbyCode});
    EXPECT_EQ(client.Wait(60), 0) << client.output();
    EXPECT_NE(client.output().find("client done"), std::string::npos) << client.output();
    EXPECT_EQ(host.Wait(60), 0) << host.output();
    EXPECT_NE(host.output().find("host done"), std::string::npos) << host.output();
}

}  // namespace
