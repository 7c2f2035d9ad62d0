#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/matchmaking/OnlineWorld.h"
#include "tests/matchmaking/Roster.h"
#include "tests/support/ChildProcess.h"

namespace {

using matchmakingtest::OnlineWorld;
using matchtest::In;
using matchtest::MatchWorld;

TEST(TwoProcesses, AClientProcessJoinsAnOnlineLobbyByItsCodeAndBothHoldTheSameRoster) {
    OnlineWorld online(1, /*overUdp=*/true);
    const services::Lobby lobby = online.CreateLobby("Across processes", 4);
    engine::App& host = online.world.host();
    ASSERT_TRUE(online.world.StepUntil([&] { return MatchWorld::Scene(host) == content::kLobbyScene; }));

    // The joiner helper (tests/matchmaking/helper); the host steps meanwhile, so its output is read
    // without waiting.
    testsupport::ChildProcess joiner(
        TEST_HELPER_PATH,
        {services::embedded::EmbeddedBackend::DatabasePath(online.world.apps.root()), lobby.lobbyCode, "2"});
    std::string hostRoster;
    // The host keeps stepping until the joiner reports its roster (bounded: about ten seconds).
    const bool reported = matchtest::StepUntilDone(online.world, [&] {
        if (MatchWorld::RosterCount(host) == 2) hostRoster = matchmakingtest::RosterLine(host);
        return joiner.output().find("roster ") != std::string::npos || joiner.Exited().has_value();
    });
    ASSERT_TRUE(reported);
    const std::string output = joiner.output();
    const size_t at = output.find("roster ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string joinerRoster = output.substr(at + 7, output.find('\n', at) - at - 7);
    EXPECT_EQ(joinerRoster, hostRoster);
    EXPECT_EQ(std::count(hostRoster.begin(), hostRoster.end(), ','), 1) << hostRoster;
    EXPECT_EQ(online.LobbyNow(lobby.id).players.size(), 2u);
}

}  // namespace
