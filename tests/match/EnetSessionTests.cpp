// A session over real UDP on 127.0.0.1 with the embedded lobby back end: the host keeps the lobby
// record, a client joins, and when the host leaves the record goes and the client is told.
#include <gtest/gtest.h>

#include <memory>

#include "tests/match/OnlineServices.h"

namespace {

using matchtest::Await;
using matchtest::In;
using matchtest::MatchWorld;

TEST(EnetSession, HostKeepsTheLobbyRecordAndItsLeavingSendsTheClientToMenu) {
    MatchWorld world;
    world.overUdp = true;
    engine::App& host = world.AddPeer("host");
    engine::App& client = world.AddPeer("c1");
    matchtest::SignInEveryPeer(world);

    // The host creates the record and starts its session, then keeps the record alive.
    services::Lobby lobby = In(host, [&] {
        services::Services& s = *services::Services::Find(host);
        return Await(world, s.Lobby().CreateLobby("Match", 4));
    });
    In(host, [&] {
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        game->currentLobby = lobby;
        game->currentLobbyID = lobby.id;
        game->StartHeartBeatLobby(lobby.id, 15);
    });
    world.StartHost(4);
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(host) == "Classic Lobby"; }));
    world.udpPort = In(host, [] {
        return static_cast<net::EnetTransport*>(net::NetworkManager::Singleton()->GetTransport())
            ->BoundPort();
    });
    ASSERT_NE(world.udpPort, 0);
    In(client, [&] {
        static_cast<net::EnetTransport*>(net::NetworkManager::Singleton()->GetTransport())
            ->SetConnectionData(net::EnetConnectionData{"127.0.0.1", world.udpPort, "127.0.0.1"});
        services::Services& s = *services::Services::Find(client);
        services::Lobby joined = Await(world, s.Lobby().JoinLobbyById(lobby.id));
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        game->currentLobby = joined;
        game->currentLobbyID = joined.id;
    });
    world.StartClient(1);
    ASSERT_TRUE(world.StepUntil(
        [&] { return MatchWorld::RosterCount(host) == 2 && MatchWorld::RosterCount(client) == 2; }, 3000));
    for (engine::App* app : world.peers) {
        EXPECT_EQ(MatchWorld::Roster(*app)->GetPlayerData(0).playerName, "host");
        EXPECT_EQ(MatchWorld::Roster(*app)->GetPlayerData(1).playerName, "c1");
    }

    // The host leaves as from its pause menu: the record goes first, then the session.
    In(host, [&] {
        Await(world,
              NetworkGameManager::Instance()->RemovePlayerFromLobby(NetworkGameManager::localPlayerAuthId()));
        ConnectionManager::Instance()->StopSession(true);
    });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(client) == "Menu"; }, 3000));
    world.StepFor(0.3f);
    EXPECT_EQ(MatchWorld::Scene(client), "Menu");
    EXPECT_EQ(MatchWorld::Error(client).errorTitle, "CONNECTION LOST");
    EXPECT_EQ(MatchWorld::Scene(host), "Menu");
    EXPECT_FALSE(MatchWorld::Error(host).showError);
    const std::vector<services::Lobby> left =
        In(client, [&] { return Await(world, services::Services::Find(client)->Lobby().QueryLobbies()); });
    EXPECT_TRUE(left.empty());
}

}  // namespace
