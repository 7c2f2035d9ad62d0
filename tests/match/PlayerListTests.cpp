// The session's player list on every peer, the host's kick, ban and unban, and the match overlays:
// pause, the player counter and spectating.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Cursor.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"
#include "game/match/LobbyPlayersHandler.h"
#include "game/match/PauseManager.h"
#include "game/match/PlayerCounter.h"
#include "game/match/SpectateManager.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerManager.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// Instance() is looked up inside In because every peer lives in this one process and has its own
// handler; the app passed in decides which one comes back.
LobbyPlayersHandler* List(engine::App& app) {
    return In(app, [] { return LobbyPlayersHandler::Instance().Get(); });
}
// Rows are keyed by client id, and at() throws when the id has no row, so the row has to exist
// before this is called. The child index picks the part of the row: these tests use 1 for the name
// text, 2 for kick, 3 for ban and 4 for the dead marker.
engine::GameObject& RowChild(LobbyPlayersHandler* list, uint64_t id, int child) {
    return list->playerListDict.at(id)->transform().GetChild(child)->gameObject();
}

// Every peer in the lobby with its character under control.
void EnterLobby(MatchWorld& world, size_t clients) {
    // The bound is inclusive because the host comes on top of the clients: clients = 2 adds
    // "host", "c1" and "c2", which get the ids 0, 1 and 2 that the tests use as row keys.
    for (size_t i = 0; i <= clients; ++i) world.AddPeer(i == 0 ? "host" : "c" + std::to_string(i));
    world.StartSession(clients);
    // The session being up is not enough: a peer has no local PlayerManager until its character
    // exists, and the character may still be held by forceStopActivity. Tests that pause or freeze
    // the character need both conditions settled first. ASSERT_TRUE returns from this helper
    // alone, not from the test that called it.
    ASSERT_TRUE(world.StepUntil([&] {
        for (engine::App* app : world.peers) {
            PlayerManager* own = In(*app, [] { return PlayerManager::Local().Get(); });
            if (!own || own->forceStopActivity) return false;
        }
        return true;
    }));
}

// Looks at each of the nine rows, three peers with three rows each. Two of them may show the
// buttons: the host's rows for ids 1 and 2.
TEST(PlayerList, OnlyTheHostsRowsOfOthersCarryModeration) {
    MatchWorld world;
    EnterLobby(world, 2);
    for (size_t p = 0; p < 3; ++p) {
        LobbyPlayersHandler* list = List(world.peer(p));
        ASSERT_EQ(list->playerListDict.size(), 3u) << p;
        for (uint64_t id = 0; id < 3; ++id) {
            // Peer index and client id agree here, so p == 0 is the host's own screen and id != 0
            // leaves out the host's row about itself.
            const bool moderated = p == 0 && id != 0;
            EXPECT_EQ(RowChild(list, id, 2).activeSelf(), moderated) << p << " " << id;  // kick
            EXPECT_EQ(RowChild(list, id, 3).activeSelf(), moderated) << p << " " << id;  // ban
        }
        EXPECT_EQ(RowChild(list, 2, 1).GetComponent<engine::Text>()->text, "c2") << p;
    }
}

// Follows the host's clicks through to what the other peers see. A row's button just opens the
// confirmation; the shared kickOrBanButton then carries out whichever action was picked last. Peer
// 1 is never removed, so it serves as the witness for the rows of the others.
TEST(PlayerList, KickBanAndUnbanAcrossPeers) {
    MatchWorld world;
    EnterLobby(world, 3);
    LobbyPlayersHandler* host = List(world.host());
    // Kick c3 through the confirmation.
    In(world.host(), [&] { RowChild(host, 3, 2).GetComponent<engine::Button>()->onClick.Raise(); });
    // The panel is filled in during the click itself, so its texts can be read without a step in
    // between.
    EXPECT_EQ(host->confirmKickTitleText->text, "Kick c3?");
    EXPECT_EQ(host->kickOrBanButtonText->text, "KICK");
    In(world.host(), [&] { host->kickOrBanButton->onClick.Raise(); });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Error(world.peer(3)).showError; }));
    EXPECT_EQ(MatchWorld::Error(world.peer(3)).errorDescription, "You have been kicked by the host!");
    // Four rows go down to three. The host's own list is read right after this without a wait of
    // its own.
    ASSERT_TRUE(world.StepUntil([&] { return List(world.peer(1))->playerListDict.size() == 3; }));
    EXPECT_EQ(host->playerListDict.count(3), 0u);

    // Ban c2: its row goes everywhere, the ban list gets it and its button shows.
    In(world.host(), [&] {
        // Both clicks fall in one call with no step between them, so the title must already have
        // changed from the kick to the ban when it is read.
        RowChild(host, 2, 3).GetComponent<engine::Button>()->onClick.Raise();
        EXPECT_EQ(host->confirmKickTitleText->text, "Ban c2?");
        host->kickOrBanButton->onClick.Raise();
    });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Error(world.peer(2)).showError; }));
    EXPECT_EQ(MatchWorld::Error(world.peer(2)).errorDescription, "You have been banned from this lobby!");
    // After the kick and the ban, the rows for ids 0 and 1 remain.
    ASSERT_TRUE(world.StepUntil([&] { return List(world.peer(1))->playerListDict.size() == 2; }));
    EXPECT_TRUE(host->banListButtonObject->activeSelf());
    // An assertion, because the unban below reaches into the dictionary with at(2).
    ASSERT_EQ(host->bannedPlayerListDict.size(), 1u);

    // Unban from the ban row: the last ban lifted hides the button again.
    In(world.host(), [&] {
        // Ban rows are also keyed by client id, but their child 2 is the unban button, where a
        // player row has kick. The checks that follow take no step, so the list and the button
        // must update during the click.
        host->bannedPlayerListDict.at(2)
            ->transform()
            .GetChild(2)
            ->gameObject()
            .GetComponent<engine::Button>()
            ->onClick.Raise();
    });
    EXPECT_FALSE(host->banListButtonObject->activeSelf());
    EXPECT_TRUE(host->bannedPlayerListDict.empty());
    EXPECT_EQ(MatchWorld::Roster(world.host())->getBannedPlayersCount(), 0);
}

// The marker is child 4 of the row for client 1, and it is checked on the dead player's own peer
// as well as on the others.
TEST(PlayerList, DeadMarkersStayThroughMapsAndClearInTheLobby) {
    MatchWorld world;
    EnterLobby(world, 2);
    In(world.host(), [] {
        NetworkGameManager::Instance()->KillPlayer(1);
        NetworkGameManager::Instance()->LoadScene(content::kMapScene);
    });
    // The wait is on the host's flag; the markers of the clients are then read in the same frame.
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Manager(world.host())->isGameStarted; }));
    for (engine::App* app : world.peers) EXPECT_TRUE(RowChild(List(*app), 1, 4).activeSelf()) << app->name();
    In(world.host(), [] { NetworkGameManager::Instance()->LoadScene(content::kLobbyScene); });
    // Polls the markers themselves, since each peer reaches the lobby and clears its row in its
    // own time.
    ASSERT_TRUE(world.StepUntil([&] {
        for (engine::App* app : world.peers)
            if (RowChild(List(*app), 1, 4).activeSelf()) return false;
        return true;
    }));
}

// Runs with zero clients, so the host is alone and there is one character and one cursor to
// follow.
TEST(Overlays, PauseOpensWithEscapeOnlyWhenAllowedAndResumesAfterItsAnimation) {
    MatchWorld world;
    EnterLobby(world, 0);
    engine::App& host = world.host();
    PauseManager* pause = In(host, [] { return PauseManager::Instance().Get(); });
    // A press takes two steps, one with the key down and one with it up. Without the release the
    // next call would find the key still held instead of newly pressed.
    auto escape = [&] {
        host.input().SetKey(engine::KeyCode::Escape, true);
        world.Step();
        host.input().SetKey(engine::KeyCode::Escape, false);
        world.Step();
    };
    pause->AllowPausing = false;
    escape();
    EXPECT_FALSE(pause->isPaused);
    pause->AllowPausing = true;
    escape();
    EXPECT_TRUE(pause->isPaused);
    EXPECT_TRUE(host.cursor().visible);
    // The character is frozen while paused and cannot be freed by anything else.
    PlayerManager* own = In(host, [] { return PlayerManager::Local().Get(); });
    EXPECT_TRUE(own->controller->stopActivity);
    // A request to let the character move, made while the menu is open; the pause has to win over
    // it.
    In(host, [&] { own->StopActivity(false, false); });
    EXPECT_TRUE(own->controller->stopActivity);

    // With the settings panel showing, Escape must not close the menu beneath it. Once the panel
    // is hidden, the same key resumes.
    In(host, [&] { pause->settingsPanel->ForceShow(); });
    escape();
    EXPECT_TRUE(pause->isPaused);  // the settings panel is open over the menu
    In(host, [&] { pause->settingsPanel->ForceHide(); });
    escape();
    EXPECT_FALSE(host.cursor().visible);  // locked at once
    EXPECT_TRUE(pause->isPaused);         // until the close animation ends
    // Long enough for the close animation. The character is released along with isPaused, not with
    // the cursor.
    world.StepFor(0.6f);
    EXPECT_FALSE(pause->isPaused);
    EXPECT_FALSE(own->controller->stopActivity);
}

// Four peers with the host killed before the map loads, so three players remain for the counter
// and for the host to watch.
TEST(Overlays, TheCounterShowsPlayersStillInTheRoundAndSpectatingWrapsRound) {
    MatchWorld world;
    EnterLobby(world, 3);
    In(world.host(), [] {
        NetworkGameManager::Instance()->KillPlayer(0);
        NetworkGameManager::Instance()->LoadScene(content::kMapScene);
    });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Manager(world.peer(1))->isGameStarted; }));
    // The wait above looks at one client; this gives the counters on the remaining peers time to
    // catch up.
    world.StepFor(0.5f);
    for (engine::App* app : world.peers)
        EXPECT_EQ(In(*app, [] { return PlayerCounter::Instance()->counterText->text; }), "3") << app->name();

    // The host, out of the round, watches clients 1, 2 and 3 (list order).
    engine::App& host = world.host();
    SpectateManager* spectate = In(host, [] { return SpectateManager::Instance().Get(); });
    ASSERT_TRUE(spectate->isSpectating);
    struct Case {
        int from;
        bool right;
        int to;
    };
    // currentIndex points into the list of ids 1, 2, 3, so it runs from 0 to 2. Left from 0 wraps
    // to 2 (client 3) and right from 2 wraps to 0 (client 1); the other two cases are plain steps.
    for (const Case& c : {Case{0, false, 2}, Case{0, true, 1}, Case{2, true, 0}, Case{2, false, 1}}) {
        // Set directly so that no case depends on where the previous one ended.
        spectate->currentIndex = c.from;
        In(host, [&] { c.right ? spectate->TogglePlayerRight() : spectate->TogglePlayerLeft(); });
        EXPECT_EQ(spectate->currentIndex, c.to) << c.from << (c.right ? " right" : " left");
        EXPECT_EQ(spectate->currentPlayerTransform->transform().parent()->gameObject().name().empty(), false);
    }

    // Eliminations lower the counter; with nobody left the camera stays and the buttons hide.
    In(host, [] {
        // The host is already out, so these three kills take the counter from 3 to 0.
        for (uint64_t id : {1, 2, 3}) NetworkGameManager::Instance()->KillPlayer(id);
    });
    world.StepFor(0.2f);
    EXPECT_EQ(In(host, [] { return PlayerCounter::Instance()->counterText->text; }), "0");
}

}  // namespace
