// The roster's rules across peers: duplicate joins, late joiners, re-raised events, unknown ids,
// held items, and the transport limits that grow with the session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// Counts roster events on both peers while a client repeats its join and the host handles an id
// that nobody has. The listeners go on after the session has started, so the ordinary joins are
// not counted and the total must stay at 0.
TEST(Roster, DuplicateJoinsAndUnknownIdsChangeNothing) {
    MatchWorld world;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    world.StartSession(1);
    int events = 0;
    for (engine::App* app : world.peers) {
        PlayerDataHandler* r = MatchWorld::Roster(*app);
        r->onPlayerDataAdded.Add([&](const PlayerData&) { ++events; });
        r->onPlayerDataChanged.Add([&](const PlayerData&) { ++events; });
    }
    In(world.peer(1), [] {
        PlayerDataHandler* r = PlayerDataHandler::Instance().Get();
        // Sends the client's own stored record again, so the id is one the roster already holds.
        r->AddPlayerDataRpc(r->GetPlayerData(1));
    });
    In(world.host(), [] {
        PlayerDataHandler* r = PlayerDataHandler::Instance().Get();
        // An unknown id gives -1 as its index and null for its object and held item. The update
        // for it must not add a record either, which the final count of 2 confirms.
        EXPECT_EQ(r->GetPlayerDataIndex(77), -1);
        PlayerData stranger;
        stranger.clientId = 77;
        stranger.isEliminated = true;
        r->UpdatePlayerData(stranger);
        EXPECT_EQ(r->GetPlayerObject(77), nullptr);
        EXPECT_EQ(r->GetPlayerHoldingItem(77), nullptr);
    });
    // Time for the repeated join to reach the host and for any change to travel back; checking at
    // once would pass without proving anything.
    world.StepFor(0.3f);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(MatchWorld::RosterCount(world.host()), 2);
}

// Alive and qualified are kept by each peer from the events it has seen, so a late joiner can
// disagree with the host until records are written again. The test sets up that disagreement, then
// has the host rewrite the records and checks that the peers agree.
TEST(Roster, ReplacementsReRaiseDeathsAndALateJoinerCountsEveryoneAlive) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2", "late"}) world.AddPeer(name);
    // Starts the host and two clients. The fourth peer exists but stays unconnected until
    // StartClient(3).
    world.StartSession(2);
    In(world.host(), [] { NetworkGameManager::Instance()->KillPlayer(1); });
    world.StepFor(0.3f);

    // A peer joining now takes every record as alive and not qualified.
    world.StartClient(3);
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.peer(3)) == 4; }));
    world.StepFor(0.3f);
    // The two counts differ on purpose: the newcomer has four records and no news of client 1's
    // death, while the host knows that three are alive.
    EXPECT_EQ(MatchWorld::Roster(world.peer(3))->GetAlivePlayerCount(), 4);
    EXPECT_EQ(MatchWorld::Roster(world.peer(0))->GetAlivePlayerCount(), 3);

    std::vector<int> died(4, 0);
    std::vector<int> localEliminated(4, 0);
    // Attached after the kill, so the original death is not counted; whatever arrives here was
    // raised again by a replacement.
    for (size_t i = 0; i < 4; ++i) {
        PlayerDataHandler* r = MatchWorld::Roster(world.peer(i));
        // Adds 1 for client 1 and 0 for anyone else. The index is captured by value because the
        // loop variable is gone by the time the event fires.
        r->onPlayerDied.Add([&died, i](const PlayerData& d) { died[i] += d.clientId == 1; });
        r->onLocalPlayerEliminated.Add([&localEliminated, i] { ++localEliminated[i]; });
    }
    // Qualify c2, then the next selection writes every record back.
    In(world.host(), [] {
        PlayerDataHandler* r = PlayerDataHandler::Instance().Get();
        PlayerData c2 = r->GetPlayerData(2);
        c2.isQualifiedCurrentRound = true;
        r->UpdatePlayerData(c2);
        EXPECT_EQ(r->GetQualifiedCurrentRoundPlayerCount(), 1);
        // Client 1 is dead and client 2 has just qualified, which leaves 0 and 3. The extra
        // parentheses keep the macro from splitting its arguments at the comma inside the braces.
        EXPECT_EQ(r->GetNonQualifiedAlivePlayerIdList(), (std::vector<uint64_t>{0, 3}));
        r->UnQualifyAlivePlayers();
    });
    world.StepFor(0.3f);
    for (size_t i = 0; i < 4; ++i) {
        // One write-back means one repeated death per peer, including the late one that never saw
        // the first.
        EXPECT_EQ(died[i], 1) << i;
        PlayerDataHandler* r = MatchWorld::Roster(world.peer(i));
        EXPECT_EQ(r->GetQualifiedCurrentRoundPlayerCount(), 0) << i;
        // The eliminated player is not alive again; the qualified one is back in the round.
        EXPECT_EQ(r->GetNonQualifiedAlivePlayerCount(), 3) << i;
    }
    // The local event belongs to the eliminated player's own peer, so only index 1 counts it.
    EXPECT_EQ(localEliminated, (std::vector<int>{0, 1, 0, 0}));
    // The late joiner learned of the elimination from the replacement.
    EXPECT_EQ(MatchWorld::Roster(world.peer(3))->GetAlivePlayerCount(), 3);

    // The lobby load puts everyone back.
    for (engine::App* app : world.peers) In(*app, [] { NetworkGameManager::Instance()->InitializeSetup(); });
    world.StepFor(0.3f);
    for (engine::App* app : world.peers) {
        // The reset clears the elimination on every peer, so client 1 is counted again and the
        // total goes from 3 back to 4.
        EXPECT_EQ(MatchWorld::Roster(*app)->GetAlivePlayerCount(), 4) << app->name();
        EXPECT_FALSE(MatchWorld::Roster(*app)->GetPlayerData(1).isEliminated) << app->name();
    }
}

// A join record counts as alive, unready and unqualified whatever flags it arrived with, so the
// host's own rules (the kill) still apply to it.
TEST(Roster, AJoinRecordStartsWithEveryFlagFalse) {
    MatchWorld world;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    world.StartSession(1);
    // The host forgets c1's record; c1 then joins again with every flag set.
    In(world.host(), [] {
        PlayerDataHandler* r = PlayerDataHandler::Instance().Get();
        // The record has to go first, because a join for an id that is already in the roster
        // changes nothing.
        r->playerDataNetworkList.Remove(r->GetPlayerData(1));
    });
    // Waits until the removal has reached the client, so that the count of 2 further down can only
    // come from the new join.
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.peer(1)) == 1; }));
    In(world.peer(1), [] {
        PlayerData forged;
        forged.clientId = 1;
        forged.playerAuthID = "auth-c1";
        // Every flag is set, so one that was carried over from the sender would show in the check
        // below.
        forged.isReadyInLobby = forged.isEliminated = forged.isQualifiedCurrentRound = true;
        forged.isJoinedAfterStarted = forged.isOwnerLeft = true;
        PlayerDataHandler::Instance()->AddPlayerDataRpc(forged);
    });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.peer(1)) == 2; }));
    for (engine::App* app : world.peers) {
        const PlayerData d = MatchWorld::Roster(*app)->GetPlayerData(1);
        EXPECT_FALSE(d.isReadyInLobby || d.isEliminated || d.isQualifiedCurrentRound ||
                     d.isJoinedAfterStarted || d.isOwnerLeft)
            << app->name();
    }
    // A record that had kept isEliminated would already look dead; starting from false, the kill
    // is a real change that must reach both peers.
    In(world.host(), [] { NetworkGameManager::Instance()->KillPlayer(1); });
    world.StepFor(0.3f);
    for (engine::App* app : world.peers) {
        EXPECT_TRUE(MatchWorld::Roster(*app)->GetPlayerData(1).isEliminated) << app->name();
        // The braces make a vector with one element, the host's id 0, not an empty vector.
        EXPECT_EQ(MatchWorld::Roster(*app)->GetAlivePlayerIdsList(), std::vector<uint64_t>{0}) << app->name();
    }
}

// A second connection with a sign-in id that a connected player holds is refused and sent away;
// the holder keeps its place.
TEST(Roster, ASignInIdHeldByAConnectedPlayerIsRefused) {
    // The peer c2 is created but left out of the session, so that its sign-in id can be changed
    // before it connects.
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    world.StartSession(1);
    // Takes the id that c1 signed in with. It is set inside In so that it applies to this peer
    // alone, and before StartClient, because the join carries it.
    In(world.peer(2), [] { NetworkGameManager::localPlayerAuthId() = "auth-c1"; });
    // The capture must exist before the connection starts, or the warning could be logged unseen.
    engine::LogCapture log(world.host().log());
    world.StartClient(2);
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Error(world.peer(2)).showError; }));
    EXPECT_EQ(MatchWorld::Error(world.peer(2)).errorDescription,
              "Another player in this session is signed in with your account!");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "held by client 1"));
    world.StepFor(0.3f);
    for (size_t i = 0; i < 2; ++i) {
        PlayerDataHandler* r = MatchWorld::Roster(world.peer(i));
        // Checked on the host and on c1: the refused peer left no record, and id 1 still belongs
        // to the first holder.
        EXPECT_EQ(r->GetAllPlayerIdsList(), (std::vector<uint64_t>{0, 1})) << i;
        EXPECT_EQ(r->GetPlayerData(1).playerAuthID, "auth-c1") << i;
    }
    // The host counts as a connected client too, so 2 means the host and c1, with the refused
    // connection gone.
    EXPECT_EQ(MatchWorld::Net(world.host())->ConnectedClientsIds().size(), 2u);
}

// Both calls pass null, which shows that the event follows whose entry is set and not whether
// there is an item. Only the entry for id 1 is local to this peer, hence a count of 1, read
// without a step because the event is raised during the call.
TEST(Roster, HeldItemsAndTheLocalHolderEvent) {
    MatchWorld world;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    world.StartSession(1);
    PlayerDataHandler* client = MatchWorld::Roster(world.peer(1));
    int changed = 0;
    client->onLocalPlayerHoldingItemChanged.Add([&](Item*) { ++changed; });
    In(world.peer(1), [&] {
        client->SetHoldingItem(0, nullptr);  // another player's entry
        client->SetHoldingItem(1, nullptr);  // this peer's own
    });
    EXPECT_EQ(changed, 1);
}

// The limits start low enough that the session has to raise them; then one client leaves and they
// must stay where they were.
TEST(Roster, TransportLimitsGrowWithTheClientsAndNeverShrink) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2", "c3", "c4"}) world.AddPeer(name);
    In(world.host(), [] {
        net::NetworkManager* nm = net::NetworkManager::Singleton();
        // The settings are read as a copy, so the lowered values take effect through
        // SetTransportSettings.
        net::TransportSettings small = nm->transportSettings();
        small.maxQueueSize = 10;
        small.maxPayloadSize = 1000;
        nm->SetTransportSettings(small);
    });
    world.StartSession(4, 5);
    // Up from 10 and 1000, so both numbers come from the session's growth and not from the
    // starting values.
    net::TransportSettings s = MatchWorld::Net(world.host())->transportSettings();
    EXPECT_EQ(s.maxQueueSize, 160u);
    EXPECT_EQ(s.maxPayloadSize, 5400u);
    In(world.peer(4), [] { ConnectionManager::Instance()->StopSession(true); });
    // Waits for the host to notice the departure, five records down to four; before that there
    // would be no reason for the limits to change.
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.host()) == 4; }));
    // Read again because s is a copy taken while everybody was connected.
    s = MatchWorld::Net(world.host())->transportSettings();
    EXPECT_EQ(s.maxQueueSize, 160u);
    EXPECT_EQ(s.maxPayloadSize, 5400u);
}

}  // namespace
