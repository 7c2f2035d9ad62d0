// Sessions of several peers on the in-memory network: joining, the roster on every peer, refusal,
// moderation, eliminations, the end-of-round choice and every way out to "Menu".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/match/ConnectionApprovalHandler.h"
#include "game/match/RewardsManager.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkObject.h"
#include "tests/match/MatchWorld.h"
#include "tests/match/OnlineServices.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// Keeps the order of the networked list and does not sort, so comparing two results also compares
// the order of the records.
std::vector<uint64_t> ListIds(engine::App& app) {
    std::vector<uint64_t> ids;
    for (const PlayerData& d : MatchWorld::Roster(app)->playerDataNetworkList) ids.push_back(d.clientId);
    return ids;
}

// Records one peer's roster events as text, in the order they were raised.
struct RosterSpy {
    std::vector<std::string> events;
    // The handlers keep `this`, so a spy must stay at its address while the peer can raise events.
    // Tests size their vector of spies once and never grow it. Whatever happened before the call
    // is not recorded.
    void Attach(engine::App& app) {
        PlayerDataHandler* r = MatchWorld::Roster(app);
        auto id = [](const PlayerData& d) { return std::to_string(d.clientId); };
        r->onPlayerDataAdded.Add([this, id](const PlayerData& d) { events.push_back("added " + id(d)); });
        r->onPlayerDataChanged.Add([this, id](const PlayerData& d) { events.push_back("changed " + id(d)); });
        r->onPlayerDataRemoved.Add([this, id](const PlayerData& d) { events.push_back("removed " + id(d)); });
        r->onPlayerDied.Add([this, id](const PlayerData& d) { events.push_back("died " + id(d)); });
        r->onLocalPlayerEliminated.Add([this] { events.push_back("local eliminated"); });
        // The event is raised with a null item too, which is recorded as "left holding nothing".
        r->OnPlayerLeftHoldingItem.Add(
            [this](Item* item) { events.push_back(item ? "left holding item" : "left holding nothing"); });
        r->onBannedPlayerConnected.Add(
            [this, id](const PlayerData& d) { events.push_back("banned " + id(d)); });
    }
    // Counts exact matches of the whole text, so "removed 3" does not count "removed 31".
    size_t Count(const std::string& e) const { return size_t(std::count(events.begin(), events.end(), e)); }
};

TEST(Session, FourPeersHoldTheSameRosterInTheSameOrder) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2", "c3"}) world.AddPeer(name);
    world.StartSession(3);

    // The host is client 0 and the clients are numbered in the order they join.
    const std::vector<uint64_t> expected = {0, 1, 2, 3};
    for (engine::App* app : world.peers) {
        EXPECT_EQ(MatchWorld::Scene(*app), "Classic Lobby") << app->name();
        EXPECT_EQ(ListIds(*app), expected) << app->name();
        PlayerDataHandler* roster = MatchWorld::Roster(*app);
        // Nobody has been eliminated or qualified yet, so both filtered lists equal the full one.
        EXPECT_EQ(roster->GetAlivePlayerIdsList(), expected) << app->name();
        EXPECT_EQ(roster->GetNonQualifiedAlivePlayerIdList(), expected) << app->name();
        EXPECT_EQ(roster->GetPlayerData(2).playerName, "c2") << app->name();
        EXPECT_EQ(roster->GetPlayerData(2).playerAuthID, "auth-c2") << app->name();
    }
}

TEST(Session, AFifthPeerIsRefusedWithServerIsFull) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2", "c3", "c4"}) world.AddPeer(name);
    // The capacity of 4 includes the host, so three clients fill the session and the peer started
    // next is one too many.
    world.StartSession(3, 4);
    world.StartClient(4);
    engine::App& fifth = world.peer(4);
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Error(fifth).showError; }));
    EXPECT_EQ(MatchWorld::Error(fifth).errorTitle, "CONNECTION LOST");
    EXPECT_EQ(MatchWorld::Error(fifth).errorDescription, "Server is full!");
    // The error is set before the way back is complete; the extra half second lets the peer arrive
    // in "Menu" before its scene is read.
    world.StepFor(0.5f);
    EXPECT_EQ(MatchWorld::Scene(fifth), "Menu");
    EXPECT_FALSE(MatchWorld::Net(fifth)->IsClient());
    EXPECT_EQ(MatchWorld::RosterCount(world.host()), 4);
}

// A start that the networking layer refuses ends in a fresh "Menu" with an error to show; a second
// start while a session runs is refused and leaves that session running.
TEST(Session, AFailedStartEndsInMenuWithAnErrorAndARepeatedStartChangesNothing) {
    MatchWorld world;
    world.AddPeer("host");
    engine::App& second = world.AddPeer("second");
    world.StartSession(0);
    // Counts loads instead of reading the scene name, which could not tell a reload of "Menu" from
    // never having left it.
    std::vector<std::string> loads;
    second.sceneManager().sceneLoaded.Add([&](const std::string& name) { loads.push_back(name); });
    // This reference turns false once its object is destroyed, which is how the test later tells a
    // rebuilt manager from the old one.
    const engine::Ref<ConnectionManager> before = In(second, [] { return ConnectionManager::Instance(); });
    // The in-memory address "host" is taken by the running host.
    EXPECT_FALSE(In(second, [] { return ConnectionManager::Instance()->StartHost(true); }));
    EXPECT_EQ(MatchWorld::Error(second).errorTitle, "CONNECTION FAILED");
    EXPECT_EQ(MatchWorld::Error(second).errorDescription, "The game could not be hosted on this device!");
    ASSERT_TRUE(world.StepUntil([&] { return !loads.empty(); }));
    EXPECT_EQ(loads, std::vector<std::string>{"Menu"});
    world.Step();
    EXPECT_FALSE(before) << "the session objects were built afresh";
    // Together with the check above: the old manager is gone and a new one has taken its place.
    EXPECT_NE(In(second, [] { return ConnectionManager::Instance().Get(); }), nullptr);
    EXPECT_TRUE(MatchWorld::Error(second).showError) << "kept for the error screen";

    // The running host is asked to become a client. The refusal must leave no trace: it is still
    // host, has no error to show and stays in the lobby.
    EXPECT_FALSE(In(world.host(), [] { return ConnectionManager::Instance()->StartClient(); }));
    world.StepFor(0.3f);
    EXPECT_TRUE(MatchWorld::Net(world.host())->IsHost());
    EXPECT_FALSE(MatchWorld::Error(world.host()).showError);
    EXPECT_EQ(MatchWorld::Scene(world.host()), content::kLobbyScene);
}

TEST(Session, LeaveKickAndBanReachEveryPeer) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2", "c3"}) world.AddPeer(name);
    world.StartSession(3);
    // Sized for all four peers at once, because the attached handlers point into this vector.
    std::vector<RosterSpy> spies(4);
    for (size_t i = 0; i < 4; ++i) spies[i].Attach(world.peer(i));

    // c3 leaves by itself: no error on its side, its record goes everywhere.
    In(world.peer(3), [] { ConnectionManager::Instance()->StopSession(true); });
    // Watches another client's roster, so the removal has travelled through the host and on to the
    // rest.
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.peer(1)) == 3; }));
    world.StepFor(0.5f);
    EXPECT_EQ(MatchWorld::Scene(world.peer(3)), "Menu");
    EXPECT_FALSE(MatchWorld::Error(world.peer(3)).showError);
    // Stops before c3, whose own session has ended. Exactly one event per remaining peer also
    // rules out doubled removals.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spies[i].Count("removed 3"), 1u) << i;
        EXPECT_EQ(spies[i].Count("left holding nothing"), 1u) << i;
    }

    // c2 is kicked with a reason, which it is shown.
    In(world.host(), [] { net::NetworkManager::Singleton()->DisconnectClient(2, "Kicked by the host"); });
    // The text given to DisconnectClient is what arrives as the error description on the kicked
    // peer.
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Error(world.peer(2)).showError; }));
    EXPECT_EQ(MatchWorld::Error(world.peer(2)).errorDescription, "Kicked by the host");
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.peer(1)) == 2; }));
    EXPECT_EQ(spies[0].Count("removed 2"), 1u);
    EXPECT_EQ(spies[1].Count("removed 2"), 1u);

    // c1 is banned and kicked; when it comes back under a new client id it is not let into the roster.
    In(world.host(), [] {
        PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
        // The ban needs the roster record, so it has to come before the disconnect, which removes
        // that record.
        roster->AddPlayerToBan(roster->GetPlayerData(1));
        roster->AddPlayerToBan(roster->GetPlayerData(1));  // once only
        EXPECT_EQ(roster->getBannedPlayersCount(), 1);
        net::NetworkManager::Singleton()->DisconnectClient(1, "You are banned");
    });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.host()) == 1; }));
    world.StepFor(0.5f);
    ASSERT_EQ(MatchWorld::Scene(world.peer(1)), "Menu");
    world.StartClient(1);
    // Client ids are not used again: 0 to 3 were given out, so the returning c1 is client 4. The
    // host recognises it as banned all the same, so the match does not rest on the client id.
    ASSERT_TRUE(world.StepUntil([&] { return spies[0].Count("banned 4") == 1; }));
    world.StepFor(0.2f);
    // Still the host alone: the banned peer raised its event without being given a record.
    EXPECT_EQ(MatchWorld::RosterCount(world.host()), 1);
    EXPECT_TRUE(
        In(world.peer(1), [] { return PlayerDataHandler::Instance()->bannedPlayerIds == std::nullopt; }));
}

TEST(Session, KillingTwiceWritesOnceAndSendsTheDeathNoticeTwice) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    world.StartSession(2);
    // Characters, so the death notice has somewhere to go.
    In(world.host(), [] {
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        // Places the three characters 3 units apart along x, at 0, 3 and 6.
        for (uint64_t id : {0, 1, 2})
            game->SpawnClient(id, engine::Vector3(float(id) * 3, 1, 0), {}, true, false);
    });
    // Finds the character of client `id` as `app` sees it, or null while that peer has no such
    // object. Each peer has its own copy, so isDead can differ between them until the notice
    // arrives.
    auto character = [&](engine::App& app, uint64_t id) {
        return In(app, [&]() -> PlayerManager* {
            net::NetworkObject* o = PlayerDataHandler::Instance()->GetPlayerObject(id);
            return o ? o->GetComponent<PlayerManager>() : nullptr;
        });
    };
    ASSERT_TRUE(world.StepUntil([&] { return character(world.peer(2), 1) != nullptr; }));
    // Attached after the spawning, so the events compared below come from the two kills alone.
    std::vector<RosterSpy> spies(3);
    for (size_t i = 0; i < 3; ++i) spies[i].Attach(world.peer(i));

    // A client asks for its own death; the host writes the record and sends the notice.
    In(world.peer(1), [] { NetworkGameManager::Instance()->KillPlayer(1); });
    // c2 neither asked for the kill nor suffered it, so seeing the flag there proves the notice
    // goes to bystanders.
    ASSERT_TRUE(world.StepUntil([&] { return character(world.peer(2), 1)->isDead; }));
    // Make the next notice visible on c2, then kill again from the host.
    character(world.peer(2), 1)->isDead = false;
    In(world.host(), [] { NetworkGameManager::Instance()->KillPlayer(1); });
    ASSERT_TRUE(world.StepUntil([&] { return character(world.peer(2), 1)->isDead; }));
    // Gives a wrongly repeated record change time to arrive before the events are counted.
    world.StepFor(0.2f);

    for (size_t i = 0; i < 3; ++i) {
        // One change for two kills: the second finds the record already eliminated and writes
        // nothing, although its notice was seen above.
        EXPECT_EQ(spies[i].Count("changed 1"), 1u) << i;
        EXPECT_EQ(spies[i].Count("died 1"), 1u) << i;
        EXPECT_EQ(MatchWorld::Roster(world.peer(i))->GetAlivePlayerIdsList(), (std::vector<uint64_t>{0, 2}))
            << i;
    }
    // The local event belongs to the peer whose own player died; the other two see the death as
    // "died 1" and nothing more.
    EXPECT_EQ(spies[1].Count("local eliminated"), 1u);
    EXPECT_EQ(spies[0].Count("local eliminated") + spies[2].Count("local eliminated"), 0u);
    // Died before changed, on every peer.
    EXPECT_EQ(spies[2].events, (std::vector<std::string>{"died 1", "changed 1"}));
}

TEST(Session, KillRequestsAreCheckedOnTheHost) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    world.StartSession(2);
    // Listens to the host's log, where both requests are judged, and has to exist before they are
    // made.
    engine::LogCapture log(world.host().log());
    // A client asking for another player's death, and a kill for an id without a record.
    In(world.peer(1), [] { NetworkGameManager::Instance()->KillPlayerRpc(2); });
    // This kill comes from the host itself, so the sender check cannot stop it; the absent roster
    // record does.
    In(world.host(), [] { NetworkGameManager::Instance()->KillPlayer(42); });
    world.StepFor(0.3f);
    for (engine::App* app : world.peers)
        EXPECT_EQ(MatchWorld::Roster(*app)->GetAlivePlayerCount(), 3) << app->name();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "KillPlayerRpc for client 2 from client 1 ignored"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no roster record for client 42"));
}

TEST(Session, AClientChangesOnlyItsReadyFlagAndLooks) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    world.StartSession(2);
    engine::LogCapture log(world.host().log());
    In(world.peer(1), [] {
        PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
        // A copy: the edits below stay local until UpdatePlayerData hands the record over.
        PlayerData mine = roster->GetPlayerData(1);
        mine.isReadyInLobby = true;
        mine.hairColorID = "HC#2";
        mine.isQualifiedCurrentRound = true;  // not the client's to decide
        mine.playerName = "Impostor";
        roster->UpdatePlayerData(mine);
        PlayerData other = roster->GetPlayerData(2);  // nor another player's record
        other.isEliminated = true;
        // Calls the RPC directly, so the foreign record reaches the host's own check whatever the
        // client-side method does with it.
        roster->UpdatePlayerDataRpc(other);
    });
    world.StepFor(0.3f);
    for (engine::App* app : world.peers) {
        PlayerDataHandler* roster = MatchWorld::Roster(*app);
        const PlayerData c1 = roster->GetPlayerData(1);
        // The same record carried allowed and forbidden edits. The host takes over the ready flag
        // and hair colour and keeps its own values for the rest, instead of refusing the record as
        // a whole.
        EXPECT_TRUE(c1.isReadyInLobby) << app->name();
        EXPECT_EQ(c1.hairColorID, "HC#2") << app->name();
        EXPECT_FALSE(c1.isQualifiedCurrentRound) << app->name();
        EXPECT_EQ(c1.playerName, "c1") << app->name();
        EXPECT_FALSE(roster->GetPlayerData(2).isEliminated) << app->name();
    }
    // Unlike a forbidden field in its own record, a record for another client is dropped entirely,
    // with a warning that names both ids.
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "UpdatePlayerDataRpc: record for client 2 sent by client 1"));
}

// The cloud records' holder, kept across loads as sign-in keeps it, for a peer signed in to the
// cloud save of `backend` with its records loaded (a new player's defaults).
DatabaseHandler& AddRecords(MatchWorld& world, engine::App& app,
                            const std::shared_ptr<services::embedded::EmbeddedBackend>& backend) {
    matchtest::SignIn(world, app, backend);
    return *In(app, [&] {
        engine::GameObject& holder = app.CreateGameObject("Services");
        // Tests keep the returned reference across scene loads, which would otherwise destroy the
        // holder and leave it dangling.
        app.DontDestroyOnLoad(holder);
        DatabaseHandler& records = holder.AddComponent<DatabaseHandler>();
        // Set by hand in place of a load, so the records hold their defaults; the reward test
        // relies on the 100 Quazels among them.
        records.isDataLoaded = true;
        return &records;
    });
}

TEST(Session, TheRewardOnEliminationHappensOncePerSessionAndIsSaved) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    // One backend serves both peers, while each has its own records. c2 gets none.
    auto backend = matchtest::MakeBackend(world);
    DatabaseHandler& hostRecords = AddRecords(world, world.host(), backend);
    DatabaseHandler& c1Records = AddRecords(world, world.peer(1), backend);
    world.StartSession(2);
    // Eliminated in round 3, c1 has survived the two rounds before it; 2 is the count expected
    // below.
    In(world.host(), [] { NetworkGameManager::Instance()->currentRoundNumber.SetValue(3); });
    In(world.host(), [] { NetworkGameManager::Instance()->KillPlayer(1); });
    RewardsManager* rewards = In(world.peer(1), [] { return RewardsManager::Instance().Get(); });
    ASSERT_NE(rewards, nullptr);
    ASSERT_TRUE(world.StepUntil([&] { return rewards->isScreenScheduled; }));
    EXPECT_EQ(rewards->qualifiedRounds, 2);
    // The reward is rounds survived times a random r from 15 to 29, so two rounds give 30 to 58.
    EXPECT_GE(rewards->earnedQuazels, 2 * 15);
    EXPECT_LE(rewards->earnedQuazels, 2 * 29);
    // An r of 20 would earn 2 x 20 = 40 and bring the starting 100 to 140.
    EXPECT_EQ(c1Records.currencyObject.Quazels, 100 + rewards->earnedQuazels);
    // The balance in memory changes at once but the save finishes later, so the stored text is
    // awaited before it is compared.
    ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return !c1Records.StoredText("currency").empty(); }));
    EXPECT_EQ(c1Records.StoredText("currency"),
              "{\"Quazels\":" + std::to_string(100 + rewards->earnedQuazels) + "}");
    EXPECT_EQ(c1Records.userStatsObject.matchesWon, 0) << "an eliminated player wins nothing";
    // The next selection writes every record back, which raises the local eliminated event again.
    rewards->isScreenScheduled = false;
    In(world.host(), [] { PlayerDataHandler::Instance()->UnQualifyAlivePlayers(); });
    world.StepFor(0.3f);
    EXPECT_FALSE(rewards->isScreenScheduled) << "a second reward was computed";
    EXPECT_EQ(MatchWorld::Manager(world.peer(1))->qualifiedRounds, 2);

    // The last player standing wins: q x (r + 25) Quazels and one more match won, both saved.
    In(world.host(), [] {
        // Leaves the host as the one player alive. This must come before OnGameEnd, which picks
        // the winner from those still alive.
        NetworkGameManager::Instance()->KillPlayer(2);
        NetworkGameManager::Instance()->OnGameEnd();
    });
    RewardsManager* hostRewards = In(world.host(), [] { return RewardsManager::Instance().Get(); });
    ASSERT_TRUE(world.StepUntil([&] { return hostRewards->isScreenScheduled; }));
    // The winner also survived the current round, so it counts all 3, where a player eliminated in
    // round 3 counts 2.
    EXPECT_EQ(hostRewards->qualifiedRounds, 3);
    // Three rounds with the winner's extra 25 on each r: 3 x 40 = 120 up to 3 x 54 = 162.
    EXPECT_GE(hostRewards->earnedQuazels, 3 * (15 + 25));
    EXPECT_LE(hostRewards->earnedQuazels, 3 * (29 + 25));
    EXPECT_EQ(hostRecords.userStatsObject.matchesWon, 1);
    ASSERT_TRUE(
        matchtest::StepUntilDone(world, [&] { return !hostRecords.StoredText("user_stats").empty(); }));
    EXPECT_EQ(hostRecords.StoredText("user_stats"), "{\"matchesWon\":1}");
    EXPECT_EQ(hostRecords.currencyObject.Quazels, 100 + hostRewards->earnedQuazels);
}

TEST(Session, AJoiningPlayersRecordCarriesItsEquippedLooks) {
    MatchWorld world;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    DatabaseHandler& records = AddRecords(world, world.peer(1), matchtest::MakeBackend(world));
    // Filled in before the session starts, because the looks travel with the joining player's
    // record. The values all differ, so swapped fields would show.
    records.equippedDataObject = Database::EquippedData{"HC#1", "SC#2", "EC#3", "OP#4", "LM#1"};
    world.StartSession(1);
    for (engine::App* app : world.peers) {
        const PlayerData c1 = MatchWorld::Roster(*app)->GetPlayerData(1);
        EXPECT_EQ(c1.hairColorID, "HC#1") << app->name();
        EXPECT_EQ(c1.skinColorID, "SC#2") << app->name();
        EXPECT_EQ(c1.eyeColorID, "EC#3") << app->name();
        EXPECT_EQ(c1.outfitPatternID, "OP#4") << app->name();
        // The host has no records holder: its looks are empty.
        EXPECT_TRUE(MatchWorld::Roster(*app)->GetPlayerData(0).hairColorID.empty()) << app->name();
    }
}

TEST(Session, TheRoundEndChoosesTheNextSceneForEveryone) {
    struct Case {
        std::vector<uint64_t> kills;
        int round;
        const char* scene;
    };
    // With three players, one kill leaves two alive and the match goes on; two kills leave a
    // winner; three leave nobody, so all return to the lobby. Round 0 sends even a sole survivor
    // to the lobby.
    const std::vector<Case> cases = {
        {{1}, 2, "Game Selection"},
        {{1, 2}, 2, "Winning Scene"},
        {{1, 2}, 0, "Classic Lobby"},  // the first round was abandoned back to 0
        {{0, 1, 2}, 3, "Classic Lobby"},
    };
    for (const Case& c : cases) {
        MatchWorld world;
        for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
        world.StartSession(2);
        In(world.host(), [&] {
            NetworkGameManager* game = NetworkGameManager::Instance().Get();
            game->currentRoundNumber.SetValue(c.round);
            for (uint64_t id : c.kills) game->KillPlayer(id);
            game->LoadScene(content::kMapScene);
        });
        // The round ends only after everyone has loaded the map, so the next scene change does not
        // overlap with this one.
        ASSERT_TRUE(
            world.StepUntil([&] { return MatchWorld::Manager(world.host())->allClientsLoadedScene; }));
        In(world.host(), [] { NetworkGameManager::Instance()->OnGameEnd(); });
        ASSERT_TRUE(world.StepUntil([&] {
            for (engine::App* app : world.peers)
                if (MatchWorld::Scene(*app) != c.scene) return false;
            return true;
        })) << c.scene
            << " round " << c.round;
        // Converted to a string because comparing two `const char*` would compare addresses, not
        // text.
        if (std::string(c.scene) == "Winning Scene") {
            EXPECT_EQ(MatchWorld::Manager(world.host())->winnerClientData.clientId, 0u);
            // The winner's own peer takes the round count as its survived rounds.
            EXPECT_EQ(MatchWorld::Manager(world.host())->qualifiedRounds, c.round);
        }
    }
}

TEST(Session, SceneLoadsAreTrackedForEveryClient) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    world.StartSession(2);
    // One list per peer, so the test can tell where the event was raised as well as for whom.
    std::vector<std::vector<uint64_t>> loaded(3);
    for (size_t i = 0; i < 3; ++i)
        MatchWorld::Manager(world.peer(i))->onSceneLoadedForClient.Add([&loaded, i](uint64_t id) {
            loaded[i].push_back(id);
        });
    In(world.host(), [] {
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        // Raised by hand so that the reset is visible. It is checked right after LoadScene, before
        // any frame runs: a stale allClientsLoadedScene would pass for the new scene being ready.
        game->isGameStarted = game->isAllPlayersSpawned = game->allClientsLoadedScene = true;
        game->LoadScene(content::kMapScene);
        EXPECT_FALSE(game->isGameStarted || game->isAllPlayersSpawned || game->allClientsLoadedScene);
    });
    ASSERT_TRUE(world.StepUntil([&] {
        for (engine::App* app : world.peers)
            if (!MatchWorld::Manager(*app)->allClientsLoadedScene) return false;
        return true;
    }));
    // Peers may finish loading in any order, so the ids are sorted first. The comparison still
    // catches a missing or repeated one, and the host's own load is included.
    std::sort(loaded[0].begin(), loaded[0].end());
    EXPECT_EQ(loaded[0], (std::vector<uint64_t>{0, 1, 2}));
    // The per-client event stays on the host; clients learn that loading is complete through
    // allClientsLoadedScene, awaited above on every peer.
    EXPECT_TRUE(loaded[1].empty());
    EXPECT_TRUE(loaded[2].empty());
    for (engine::App* app : world.peers) EXPECT_EQ(MatchWorld::Scene(*app), content::kMapScene);
}

}  // namespace
