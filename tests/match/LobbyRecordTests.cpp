// The host's upkeep of the online lobby record on the embedded back end: the started flag and lock,
// removal of departing players, and the heartbeat that ends the session when the record is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "game/app/Utils.h"
#include "game/app/ui/Toast.h"
#include "tests/match/OnlineServices.h"

namespace {

using matchtest::Await;
using matchtest::In;
using matchtest::MatchWorld;

// A session whose peers are signed in and members of one lobby record.
struct LobbySession {
    // Declared first and so destroyed last, after the record copy and this struct's handle on the
    // back end.
    MatchWorld world;
    std::shared_ptr<services::embedded::EmbeddedBackend> backend;
    // The record as it stood at creation. Tests go through Read() for the current state, because
    // this copy does not follow later updates.
    services::Lobby lobby;

    // The order matters. SignInEveryPeer only reaches peers already added, and signing in replaces
    // each peer's made-up id with its real one, which must happen before StartSession so that the
    // roster carries ids the lobby record knows. The record and the session both hold four
    // players, so at most three clients fit.
    explicit LobbySession(int clients) {
        world.AddPeer("host");
        for (int i = 1; i <= clients; ++i) world.AddPeer("c" + std::to_string(i));
        backend = matchtest::SignInEveryPeer(world);
        lobby = In(world.host(), [&] { return Await(world, Lobby(world.host()).CreateLobby("Match", 4)); });
        world.StartSession(size_t(clients));
        // Peers are connected by now, and only here do they join the record and have the lobby set
        // on their managers. Were the host's manager given the lobby before StartSession, its
        // check that a joining id is already a lobby member would meet clients that have not
        // joined yet.
        for (engine::App* app : world.peers) {
            In(*app, [&] {
                if (app != &world.host()) Await(world, Lobby(*app).JoinLobbyById(lobby.id));
                NetworkGameManager* game = NetworkGameManager::Instance().Get();
                game->currentLobby = lobby;
                game->currentLobbyID = lobby.id;
            });
        }
    }
    static services::LobbyService& Lobby(engine::App& app) { return services::Services::Find(app)->Lobby(); }
    // Fetches the record by having the host join it again by id. The host is already a member, so
    // this does not change the player count: with three clients the tests still read 4. Await
    // steps the world meanwhile, so each read also lets session frames pass.
    services::Lobby Read() {
        return In(world.host(), [&] { return Await(world, Lobby(world.host()).JoinLobbyById(lobby.id)); });
    }
};

// Runs the flag through True, False and True again on one session, so each step starts from the
// state the previous one left in the record.
TEST(LobbyRecord, StartedFlagAndLockOnlyFromTheHost) {
    LobbySession session(1);
    MatchWorld& world = session.world;
    engine::LogCapture log(world.host().log());
    // The checks below recognise finished updates by their debug messages, so logging is switched
    // on with each peer's App current in turn.
    for (engine::App* app : world.peers) In(*app, [] { Utils::enableDebugLogs() = true; });
    // ChangeLobbyStartStatus returns before the service has answered, so its log line marks
    // completion. Clearing the log afterwards is essential: "True" is awaited twice in this test,
    // and the second wait would otherwise be satisfied at once by the first update's line.
    auto updated = [&](const char* value) {
        const std::string text = std::string("Updated Lobby Start Status to ") + value;
        const bool ok = matchtest::StepUntilDone(world, [&] { return log.Contains(text); });
        log.Clear();
        return ok;
    };
    // A client's call changes nothing.
    engine::LogCapture clientLog(world.peer(1).log());
    In(world.peer(1), [] { NetworkGameManager::Instance()->ChangeLobbyStartStatus(true); });
    EXPECT_TRUE(
        clientLog.Contains("Didnt updated lobby status! Lobby id " + session.lobby.id + " Is host: False"));
    // Zero means the key is absent, not "False": nothing has written the flag since CreateLobby,
    // so even a write of the same meaning by the client would show up here.
    EXPECT_EQ(session.Read().data.count("Is Started"), 0u);

    In(world.host(), [] { NetworkGameManager::Instance()->ChangeLobbyStartStatus(true); });
    ASSERT_TRUE(updated("True"));
    services::Lobby record = session.Read();
    EXPECT_EQ(record.data.at("Is Started").value, "True");
    // The lock travels with the flag in the same update, so a started lobby takes no further joins
    // unless the host allows them, as the last part of this test does.
    EXPECT_TRUE(record.isLocked);

    // Back in the lobby scene: open again.
    In(world.host(), [] { NetworkGameManager::Instance()->InitializeSetup(); });
    ASSERT_TRUE(updated("False"));
    record = session.Read();
    EXPECT_EQ(record.data.at("Is Started").value, "False");
    EXPECT_FALSE(record.isLocked);

    // With joining started lobbies allowed the record stays open while started.
    In(world.host(), [] {
        // Set before the status call, since the update it starts is what decides the lock.
        NetworkGameManager::Instance()->allowJoiningStartedLobbies = true;
        NetworkGameManager::Instance()->ChangeLobbyStartStatus(true);
    });
    ASSERT_TRUE(updated("True"));
    record = session.Read();
    EXPECT_EQ(record.data.at("Is Started").value, "True");
    EXPECT_FALSE(record.isLocked);
}

// Three clients leave the same host in three ways, one after another: by their own choice, by a
// ban, and with a roster entry that carries the host's id. The roster shrinks from 4 to 1 along
// the way, and the counts awaited below depend on that order.
TEST(LobbyRecord, DepartingPlayersAreRemovedUnlessBannedOrClaimingTheHost) {
    LobbySession session(3);
    MatchWorld& world = session.world;
    // The host and three clients. This is the baseline for the 3 expected once c1 has gone.
    ASSERT_EQ(session.Read().players.size(), 4u);
    auto authOf = [&](size_t i) {
        return In(world.peer(i), [] { return NetworkGameManager::localPlayerAuthId(); });
    };
    // Read while both clients are still in the session, because the removal messages are matched
    // by these ids after the players have left.
    const std::string c1 = authOf(1), c2 = authOf(2);
    // A leaving client also takes itself off the record; the host's own removals show in its log.
    engine::LogCapture log(world.host().log());
    In(world.host(), [] { Utils::enableDebugLogs() = true; });

    In(world.peer(1), [] { ConnectionManager::Instance()->StopSession(true); });
    // c1 takes itself off at the same time, so the host's removal may find it gone already.
    EXPECT_TRUE(matchtest::StepUntilDone(world, [&] { return log.Contains("player id " + c1); }));
    EXPECT_EQ(session.Read().players.size(), 3u);

    // A banned player is not removed by the host.
    In(world.host(), [] {
        PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
        // The ban is taken from the player's roster entry, so it has to be recorded before the
        // disconnect that drops that entry. Client ids here equal peer indexes, so 2 is c2.
        roster->AddPlayerToBan(roster->GetPlayerData(2));
        net::NetworkManager::Singleton()->DisconnectClient(2, "You are banned");
    });
    // The host and c3 remain, as c1 left earlier.
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.host()) == 2; }));
    // An absent message proves something only after the host has had time to write it, hence
    // another 0.3 s, or 15 frames of 0.02 s, after the roster has changed.
    world.StepFor(0.3f);
    EXPECT_FALSE(log.Contains("player id " + c2));

    // A client whose record claims the host's sign-in id: its departure must not delete the record.
    In(world.host(), [] {
        PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
        PlayerData c3 = roster->GetPlayerData(3);
        c3.playerAuthID = NetworkGameManager::localPlayerAuthId();
        // The list is addressed by position, not by client id. With c1 and c2 gone only two
        // entries are left, so client 3 no longer sits at index 3 and its place has to be looked
        // up.
        roster->playerDataNetworkList.Set(roster->GetPlayerDataIndex(3), c3);
    });
    // Gives the altered entry some frames to settle, so that the departure below is handled with
    // the claimed id in place.
    world.StepFor(0.2f);
    In(world.host(), [] { net::NetworkManager::Singleton()->DisconnectClient(3, "bye"); });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::RosterCount(world.host()) == 1; }));
    world.StepFor(0.3f);
    EXPECT_FALSE(log.Contains("Deleted lobby"));
    // Shows that the host noticed the matching id and skipped the removal on purpose. Without this
    // line the missing deletion could also mean that the departure was never handled.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "carried the host's sign-in id"));
    // Joining by id needs an existing record, so getting the same id back confirms that the lobby
    // survived, independently of the log.
    EXPECT_EQ(session.Read().id, session.lobby.id);
}

// Follows a single heartbeat failure to its effect on both sides: the host returns to "Menu"
// without an error, while the client learns only that its connection is gone.
TEST(LobbyRecord, AHeartbeatForAVanishedLobbyEndsTheSessionWithoutLobbyClosed) {
    LobbySession session(1);
    MatchWorld& world = session.world;
    engine::LogCapture log(world.host().log());
    In(world.host(), [] { Utils::enableDebugLogs() = true; });
    In(world.host(), [&] {
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        game->StartHeartBeatLobby(session.lobby.id, 1.0f);
    });
    world.StepFor(0.5f);
    // No failure has been counted yet, so the shutdown that follows stems from the one failed beat
    // on the deleted record and not from a run of three.
    EXPECT_EQ(MatchWorld::Manager(world.host())->notBeatedCounts, 0);
    // The record disappears behind the session's back; the next heartbeat finds it gone (16001).
    In(world.host(), [&] { Await(world, LobbySession::Lobby(world.host()).DeleteLobby(session.lobby.id)); });
    // The heartbeat's answer arrives from another thread. StepUntilDone therefore also sleeps a
    // little each frame, where StepUntil could use up its frames before the answer comes.
    const bool ended =
        matchtest::StepUntilDone(world, [&] { return MatchWorld::Scene(world.host()) == "Menu"; });
    ASSERT_TRUE(ended);
    // Leaves room for a late error or scene change, so the checks below see the settled state.
    world.StepFor(0.3f);
    EXPECT_EQ(MatchWorld::Scene(world.host()), "Menu");
    EXPECT_FALSE(MatchWorld::Error(world.host()).showError);
    EXPECT_TRUE(log.Contains("Lobby heartbeat failed"));
    EXPECT_FALSE(log.Contains("Not beated since times"));
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(world.peer(1)) == "Menu"; }));
    EXPECT_EQ(MatchWorld::Error(world.peer(1)).errorTitle, "CONNECTION LOST");
}

// The record is deleted before the update begins, so both tries fail for the same lasting reason
// and the retry limit becomes visible.
TEST(LobbyRecord, AFailedStatusUpdateIsTriedOnceMore) {
    LobbySession session(1);
    MatchWorld& world = session.world;
    engine::LogCapture log(world.host().log());
    In(world.host(), [&] {
        Utils::enableDebugLogs() = true;
        // Awaited to the end. If the update started while the deletion was still running, the
        // first try might succeed.
        Await(world, LobbySession::Lobby(world.host()).DeleteLobby(session.lobby.id));
        NetworkGameManager::Instance()->ChangeLobbyStartStatus(true);
    });
    ASSERT_TRUE(
        matchtest::StepUntilDone(world, [&] { return log.Contains("Second Try Failed! LobbyNotFound"); }));
    // Needs no wait of its own: the second try comes after the first, so its message is already in
    // the log.
    EXPECT_TRUE(log.Contains("First Try Failed! LobbyNotFound"));
    world.StepFor(0.3f);
    EXPECT_FALSE(log.Contains("Third"));
    EXPECT_FALSE(log.Contains("Updated Lobby Start Status"));
}

// No peer signs in and no lobby is created here, so both calls must stop before they need a
// service.
TEST(LobbyRecord, WithoutALobbyTheHostChangesNothing) {
    MatchWorld world;
    world.AddPeer("host");
    world.StartSession(0);
    engine::LogCapture log(world.host().log());
    In(world.host(), [] {
        Utils::enableDebugLogs() = true;
        NetworkGameManager::Instance()->ChangeLobbyStartStatus(true);
        NetworkGameManager::Instance()->RemovePlayerFromLobby("anyone");
    });
    world.StepFor(0.2f);
    // The caller is the host, so the missing lobby alone stops the update. The two spaces in a row
    // are where the empty lobby id is printed.
    EXPECT_TRUE(log.Contains("Didnt updated lobby status! Lobby id  Is host: True"));
    // Covers RemovePlayerFromLobby as well. The message expected above contains "lobby status!"
    // but not "lobby." with a full stop, so it cannot trip this check.
    EXPECT_FALSE(log.Contains("lobby."));
}

TEST(LobbyRecord, ThreeHeartbeatFailuresInARowCloseTheLobby) {
    LobbySession session(1);
    MatchWorld& world = session.world;
    engine::App& member = world.peer(1);
    // Only the record's host may keep it alive: every heartbeat of a mere member fails (Forbidden),
    // a code that alone does not end the session.
    In(member, [&] { NetworkGameManager::Instance()->StartHeartBeatLobby(session.lobby.id, 1.0f); });
    NetworkGameManager* game = MatchWorld::Manager(member);
    // Stops at exactly two failures. The condition is tested before every frame and beats are a
    // second apart, so the state between the second and third failure can be examined: still in
    // the lobby, no error, only a toast with the reason.
    ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return game->notBeatedCounts == 2; }));
    EXPECT_EQ(MatchWorld::Scene(member), content::kLobbyScene);
    EXPECT_FALSE(MatchWorld::Error(member).showError);
    EXPECT_EQ(In(member, [] { return Toast::currentText(); }), "Forbidden");
    // The third failure in a row closes the lobby, this time with an error, unlike the silent end
    // for a vanished record.
    ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return MatchWorld::Scene(member) == "Menu"; }));
    EXPECT_EQ(MatchWorld::Error(member).errorTitle, "LOBBY CLOSED");
    EXPECT_EQ(MatchWorld::Error(member).errorDescription,
              "The lobby you created has closed! Reason: Forbidden");
}

}  // namespace

// In an online lobby a joining player's sign-in id must be a lobby member that no connected player
// holds; any other join is refused and sent away, and its departure leaves the lobby record alone.
TEST(LobbyRecord, AJoinIsTakenOnlyUnderAFreeMembersSignInId) {
    // Each refused claim breaks just one of the two conditions: the first id is a member's but
    // already in use, the second is free but not a member's. The last one meets both.
    enum class Claim { ConnectedMembersId, OwnIdNotAMember, OwnIdAsAMember };
    struct Case {
        const char* name;
        Claim claim;
    };
    const std::vector<Case> cases = {
        {"a connected member's id", Claim::ConnectedMembersId},
        {"its own id, not a member", Claim::OwnIdNotAMember},
        {"its own id, a member", Claim::OwnIdAsAMember},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since an accepted join changes both the roster and the record.
        LobbySession session(1);
        MatchWorld& world = session.world;
        const std::string member = In(world.peer(1), [] { return NetworkGameManager::localPlayerAuthId(); });
        engine::App& newcomer = world.AddPeer("c2");
        // SignIn also stores the new id as the one the peer sends, so the borrowed id below has to
        // be set after it.
        const std::string own = matchtest::SignIn(world, newcomer, session.backend);
        if (c.claim == Claim::OwnIdAsAMember)
            In(newcomer,
               [&] { Await(world, LobbySession::Lobby(newcomer).JoinLobbyById(session.lobby.id)); });
        if (c.claim == Claim::ConnectedMembersId)
            In(newcomer, [&] { NetworkGameManager::localPlayerAuthId() = member; });
        // Counted after the optional join and before connecting, so a difference later on can only
        // come from how the host handled the refused player.
        const size_t members = session.Read().players.size();
        world.StartClient(2);

        if (c.claim == Claim::OwnIdAsAMember) {
            ASSERT_TRUE(
                matchtest::StepUntilDone(world, [&] { return MatchWorld::RosterCount(world.host()) == 3; }));
            EXPECT_EQ(MatchWorld::Roster(world.host())->GetPlayerData(2).playerAuthID, own);
            continue;
        }
        ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return MatchWorld::Error(newcomer).showError; }));
        world.StepFor(0.3f);
        // The newcomer would have been client 2. Only the host and c1 may remain.
        EXPECT_EQ(MatchWorld::Roster(world.host())->GetAllPlayerIdsList(), (std::vector<uint64_t>{0, 1}));
        // Matters most for the borrowed id: removing the refused player from the record by its
        // claimed id would take c1 off the lobby although c1 is still connected.
        EXPECT_EQ(session.Read().players.size(), members);
        EXPECT_TRUE(In(world.host(), [] { return PlayerDataHandler::Instance()->isPlayerDataExists(1); }));
    }
}
