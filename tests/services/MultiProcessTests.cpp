/*
 * Checks that separate processes can share one embedded database file. Each test runs a helper
 * program on the same database path but with its own data folder, works through a client in this
 * process, then waits for the helper to exit before reading its output. What the helper did is
 * confirmed through the services as well as from its text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/services/ServicesTestWorld.h"
#include "tests/support/ChildProcess.h"

namespace {

using servicestest::Client;
using servicestest::ServicesWorld;

// A running helper process (tests/services/helper) whose stdout the test reads.
class HelperProcess : public testsupport::ChildProcess {
public:
    explicit HelperProcess(std::vector<std::string> args) : ChildProcess(TEST_HELPER_PATH, std::move(args)) {}
};

TEST(MultiProcessTests, TwoProcessesSeeEachOthersLobbiesThroughOneDatabaseFile) {
    ServicesWorld world(servicestest::EmbeddedKind(), true);
    Client& host = world.AddGuest("host");
    services::Lobby lobby = host.Await(host.lobby().CreateLobby("Parent Lobby", 4));

    HelperProcess helper(
        {world.embedded().databasePath(), world.DataDir("helper"), "join-and-host", lobby.lobbyCode});
    ASSERT_EQ(helper.Wait(), 0) << helper.output();
    EXPECT_NE(helper.output().find("joined " + lobby.id + " 2"), std::string::npos) << helper.output();

    services::Lobby seen = host.Await(host.lobby().JoinLobbyById(lobby.id));
    ASSERT_EQ(seen.players.size(), 2u);
    EXPECT_NE(seen.players[1].id, host.auth().PlayerId());
    bool helperLobbyListed = false;
    // The helper has already exited, so its lobby can be listed only from the shared file.
    for (const auto& l : host.Await(host.lobby().QueryLobbies()))
        helperLobbyListed |= l.name == "Helper Lobby" && l.hostId == seen.players[1].id;
    EXPECT_TRUE(helperLobbyListed);
}

TEST(MultiProcessTests, WritesOfTwoProcessesAtOnceAllSucceed) {
    ServicesWorld world(servicestest::EmbeddedKind(), true);
    Client& parent = world.AddGuest("parent");
    constexpr int Saves = 300;

    HelperProcess helper(
        {world.embedded().databasePath(), world.DataDir("helper"), "save", std::to_string(Saves)});
    // These saves run while the helper makes its own. Each uses a new key, so a lost write would
    // leave fewer than 300 items, parent_0 to parent_299.
    for (int i = 0; i < Saves; ++i)
        parent.Await(parent.services.CloudSave().Save({{"parent_" + std::to_string(i), std::to_string(i)}}));
    ASSERT_EQ(helper.Wait(), 0) << helper.output();
    EXPECT_NE(helper.output().find("saved 300"), std::string::npos);

    auto items = parent.Await(parent.services.CloudSave().LoadAll());
    EXPECT_EQ(items.size(), size_t(Saves));  // only its own: the helper's items belong to the helper
    EXPECT_EQ(items.at("parent_299"), "299");
}

}  // namespace
