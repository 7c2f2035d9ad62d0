#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "game/app/Utils.h"
#include "game/match/ConnectionManager.h"
#include "tests/matchmaking/OnlineWorld.h"

namespace {

using matchmakingtest::OnlineWorld;
using matchtest::In;
using matchtest::MatchWorld;

TEST(OnlineLobby, CreatedLobbyAdvertisesTheHostsSessionAndKeepsItsCodeOutOfTheLog) {
    OnlineWorld online(1);
    engine::App& host = online.world.host();
    In(host, [] { Utils::enableDebugLogs() = true; });
    engine::LogCapture log(host.log());
    const services::Lobby lobby = online.CreateLobby("Stupid fun", 7);

    EXPECT_EQ(lobby.name, "****** fun") << "the word filter runs on lobby names";
    EXPECT_EQ(online.nameFieldAtCreation, "****** fun");
    EXPECT_EQ(lobby.maxPlayers, 7);
    EXPECT_EQ(In(host, [] { return ConnectionManager::Instance()->maxPlayers; }), 7);
    EXPECT_FALSE(lobby.isPrivate);
    EXPECT_EQ(lobby.data.at(LobbyRelayManager::IS_STARTED_KEY).value, "False");
    const services::DataObject version = lobby.data.at(LobbyRelayManager::HOST_VERSION_KEY);
    EXPECT_EQ(version.value, host.application().version);
    EXPECT_EQ(version.index, services::DataIndex::StringIndex1);
    EXPECT_EQ(lobby.data.at(LobbyRelayManager::JOIN_CODE_KEY).visibility, services::DataVisibility::Member);
    EXPECT_TRUE(MatchWorld::Net(host)->IsHost());
    EXPECT_TRUE(online.world.StepUntil([&] { return MatchWorld::Scene(host) == content::kLobbyScene; }));

    const services::Lobby stored = online.LobbyNow(lobby.id);
    ASSERT_EQ(stored.players.size(), 1u);
    EXPECT_EQ(stored.players[0].allocationId.size(), 36u) << "the host wrote its allocation id";
    EXPECT_FALSE(stored.players[0].connectionInfo.empty());

    EXPECT_TRUE(log.Contains("Created lobby ****** fun"));
    ASSERT_FALSE(lobby.lobbyCode.empty());
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.text.find(lobby.lobbyCode), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find(lobby.data.at(LobbyRelayManager::JOIN_CODE_KEY).value), std::string::npos)
            << entry.text;
    }
}

TEST(OnlineLobby, BlankNamesAndCodesTouchNoService) {
    OnlineWorld online(1);
    engine::App& host = online.world.host();
    online.Run(host, [](LobbyRelayManager& screen) {
        screen.lobbyNameField->SetText("   ");
        screen.maxPlayersSlider->SetValue(5);
        return screen.CreateLobby();
    });
    EXPECT_EQ(online.Notice(host), "Enter lobby name!");
    EXPECT_EQ(online.Screen(host).maxPlayers, 5) << "the limit was read before the name was checked";
    EXPECT_TRUE(online.Screen(host).createLobbyButton->interactable) << "no cool-down for a refused name";
    EXPECT_FALSE(MatchWorld::Net(host)->IsListening());

    online.Run(host, [](LobbyRelayManager& screen) {
        screen.lobbyJoinCodeInputField->SetText("");
        return screen.JoinLobbyWithCode();
    });
    EXPECT_EQ(online.Notice(host), "Enter lobby code!");
    EXPECT_TRUE(online.Screen(host).lobbyJoinAllowed);
}

// Each way of joining brings the client into the host's session with the version the host runs.
TEST(OnlineLobby, ClientsJoinByCodeByIdAndByQuickJoin) {
    OnlineWorld online(4);
    const services::Lobby lobby = online.CreateLobby("Open house", 6);

    engine::App& byCode = online.world.peer(1);
    online.Run(byCode, [&](LobbyRelayManager& screen) {
        screen.lobbyJoinCodeInputField->SetText(lobby.lobbyCode);
        return screen.JoinLobbyWithCode();
    });
    ASSERT_TRUE(online.RostersHold(1, 2)) << "joined by code";
    EXPECT_EQ(MatchWorld::Manager(byCode)->currentLobbyID, lobby.id);

    engine::App& byRow = online.world.peer(2);
    const std::vector<services::Lobby> listed = matchtest::Await(
        online.world, In(byRow, [&] { return OnlineWorld::Services(byRow).Lobby().QueryLobbies({}); }));
    ASSERT_EQ(listed.size(), 1u);
    online.Run(byRow, [&](LobbyRelayManager& screen) { return screen.JoinLobby(listed[0]); });
    ASSERT_TRUE(online.RostersHold(2, 3)) << "joined by id from a listed record";

    engine::App& quick = online.world.peer(3);
    online.Run(quick, [](LobbyRelayManager& screen) { return screen.QuickJoinLobby(); });
    ASSERT_TRUE(online.RostersHold(3, 4)) << "quick join";
    EXPECT_EQ(online.LobbyNow(lobby.id).players.size(), 4u);
}

TEST(OnlineLobby, AnotherVersionIsRefusedOnEveryJoinPath) {
    OnlineWorld online(2);
    const services::Lobby lobby = online.CreateLobby("Old friends", 6);
    engine::App& client = online.world.peer(1);
    client.application().version = online.world.host().application().version + "-beta";

    // By code the client joins, leaves again and only then hears why.
    online.Run(client, [&](LobbyRelayManager& screen) {
        screen.lobbyJoinCodeInputField->SetText(lobby.lobbyCode);
        return screen.JoinLobbyWithCode();
    });
    EXPECT_EQ(online.Notice(client), "Version Mismatched!");
    EXPECT_EQ(online.LobbyNow(lobby.id).players.size(), 1u);
    EXPECT_FALSE(MatchWorld::Net(client)->IsClient());

    // A listed row with another version never joins; quick join finds no lobby of this version.
    const std::vector<services::Lobby> listed = matchtest::Await(
        online.world, In(client, [&] { return OnlineWorld::Services(client).Lobby().QueryLobbies({}); }));
    ASSERT_EQ(listed.size(), 1u);
    online.world.StepFor(1.1f);  // the join cool-down of the first attempt ends
    online.Run(client, [&](LobbyRelayManager& screen) { return screen.JoinLobby(listed[0]); });
    EXPECT_EQ(online.Notice(client), "Version Mismatched!");
    online.Run(client, [](LobbyRelayManager& screen) { return screen.QuickJoinLobby(); });
    EXPECT_EQ(online.Notice(client), "No public lobbies found!");
    EXPECT_EQ(online.LobbyNow(lobby.id).players.size(), 1u);
}

TEST(OnlineLobby, ServiceFailuresShowTheirNotices) {
    OnlineWorld online(2);
    engine::App& client = online.world.peer(1);
    const struct {
        const char* code;
        const char* notice;
    } cases[] = {
        {"not a code", "Invalid code!"},
        {"ZZZZZZ", "Lobby not found!"},
    };
    for (const auto& c : cases) {
        online.world.StepFor(1.1f);
        online.Run(client, [&](LobbyRelayManager& screen) {
            screen.lobbyJoinCodeInputField->SetText(c.code);
            return screen.JoinLobbyWithCode();
        });
        EXPECT_EQ(online.Notice(client), c.notice) << c.code;
    }
    online.Run(client, [](LobbyRelayManager& screen) { return screen.JoinLobby(std::nullopt); });
    EXPECT_EQ(online.Notice(client), "Lobby no longer exists");
}

TEST(OnlineLobby, AJoinDisablesEveryJoinControlUntilItsCoolDownEnds) {
    OnlineWorld online(2);
    online.CreateLobby("Busy", 6);
    engine::App& client = online.world.peer(1);
    LobbyRelayManager& screen = OnlineWorld::Screen(client);
    online.Run(client, [](LobbyRelayManager& s) { return s.ShowLobbies(); });
    ASSERT_EQ(screen.lobbyListJoinButtons.size(), 1u);
    In(client, [&] { screen.OnLobbyJoining(); });
    EXPECT_FALSE(screen.lobbyJoinAllowed);
    EXPECT_FALSE(screen.lobbyJoinWithCodeButton->interactable);
    EXPECT_FALSE(screen.lobbyListJoinButtons[0]->interactable);
    online.world.StepFor(1.05f);
    EXPECT_TRUE(screen.lobbyJoinAllowed);
    EXPECT_TRUE(screen.lobbyJoinWithCodeButton->interactable);
    EXPECT_TRUE(screen.lobbyListJoinButtons[0]->interactable);
}

}  // namespace
