/*
 * Checks the lobby browser against a simulated online service: which rows a viewer sees, in what
 * state, and what clicking them does. Peers create lobbies through the service, the viewer's
 * screen fetches them, and helpers read the resulting row objects back into plain values for
 * comparison. Listing and joining both have a cool-down of about a second, so the tests step the
 * world past it before the next request or click. Row objects are pooled, which means a row's
 * active flag, not its existence, tells whether it is shown.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"
#include "tests/matchmaking/OnlineWorld.h"

namespace {

using matchmakingtest::OnlineWorld;
using matchtest::In;
using matchtest::MatchWorld;

// A snapshot of what one row displays, copied out so that it stays valid when the screen later
// reuses the row.
struct Row {
    std::string name, count, version, tag;
    engine::Color versionColor;
    bool joinable = false;
};

// With `nested` set, the text sits on the child's own first child instead of on the child itself.
std::string TextOf(engine::GameObject& row, int child, bool nested) {
    engine::GameObject* object = &row.transform().GetChild(child)->gameObject();
    if (nested) object = &object->transform().GetChild(0)->gameObject();
    return object->GetComponent<engine::Text>()->text;
}

// The active rows of the screen's list, top to bottom.
std::vector<Row> ShownRows(LobbyRelayManager& screen) {
    std::vector<Row> rows;
    engine::Transform& content = screen.lobbyContent->transform();
    for (int i = 0; i < content.childCount(); ++i) {
        engine::GameObject& row = content.GetChild(i)->gameObject();
        // Pooled rows stay under the content object while inactive, so counting the children alone
        // would report lobbies that are no longer listed.
        if (!row.activeSelf()) continue;
        Row shown;
        // The row's layout is fixed by child index: name, count, version, tag, then the join
        // button at 4. Rearranging the row breaks these lookups and the clicks below.
        shown.name = TextOf(row, 0, false);
        shown.count = TextOf(row, 1, true);
        shown.version = TextOf(row, 2, true);
        shown.tag = TextOf(row, 3, true);
        shown.versionColor =
            row.transform().GetChild(2)->GetChild(0)->gameObject().GetComponent<engine::Text>()->color;
        shown.joinable =
            row.transform().GetChild(4)->gameObject().GetComponent<engine::Button>()->interactable;
        rows.push_back(shown);
    }
    return rows;
}

TEST(LobbyList, RowsShowEachLobbyAndJoinableOnesStandOnTop) {
    OnlineWorld online(4);
    engine::App& viewer = online.world.peer(3);
    const std::string version = viewer.application().version;

    const services::Lobby started = online.CreateLobby("Started", 4, false, 0);
    // The version is changed before the lobby is created so that the lobby is published with 0.9,
    // which differs from the viewer's version.
    online.world.peer(1).application().version = "0.9";
    online.CreateLobby("Old", 8, false, 1);
    online.CreateLobby("Open", 10, false, 2);
    // The first lobby's host marks it started while it stays listed.
    engine::App& host = online.world.host();
    // The update is issued from the app that created the lobby, and the world is stepped until the
    // service has answered.
    matchtest::Await(online.world, In(host, [&] {
                         services::UpdateLobbyOptions update;
                         update.data[LobbyRelayManager::IS_STARTED_KEY] = {services::DataVisibility::Public,
                                                                           "True", services::DataIndex::None};
                         return OnlineWorld::Services(host).Lobby().UpdateLobby(started.id, update);
                     }));

    LobbyRelayManager& screen = OnlineWorld::Screen(viewer);
    online.Run(viewer, [](LobbyRelayManager& s) { return s.ShowLobbies(); });
    const std::vector<Row> rows = ShownRows(screen);
    ASSERT_EQ(rows.size(), 3u);
    // Newest first from the service; the open lobby of this version moves to the top.
    EXPECT_EQ(rows[0].name, "Open");
    // The host is already counted as a player, hence 1 of the 10 places.
    EXPECT_EQ(rows[0].count, "1 / 10  <sprite=0>");
    EXPECT_EQ(rows[0].version, "v" + version);
    EXPECT_EQ(rows[0].tag, "IN LOBBY");
    EXPECT_TRUE(rows[0].joinable);
    EXPECT_EQ(rows[1].name, "Old");
    EXPECT_EQ(rows[1].version, "v0.9");
    // Red marks a version other than the viewer's own, and such a row cannot be clicked either.
    EXPECT_EQ(rows[1].versionColor, engine::Color(1, 0, 0, 1));
    EXPECT_FALSE(rows[1].joinable);
    EXPECT_EQ(rows[2].name, "Started");
    EXPECT_EQ(rows[2].tag, "STARTED");
    EXPECT_TRUE(rows[2].joinable) << "a started lobby's click is refused by the join itself";
    // Three rows are shown but only two buttons are registered, those of Open and Started.
    EXPECT_EQ(screen.lobbyListJoinButtons.size(), 2u) << "the other version's button is not listed";
    EXPECT_FALSE(screen.refreshButton->interactable);
    // Refreshing is locked right after a listing; 1.05 s is just enough to outlast the lock.
    online.world.StepFor(1.05f);
    EXPECT_TRUE(screen.refreshButton->interactable) << "refresh cool-down over";

    // A click on the started row is refused; a click on the open row joins its host's session.
    engine::Transform& content = screen.lobbyContent->transform();
    // Child 2 is the Started row, matching the order checked above, and its child 4 is the join
    // button.
    In(viewer,
       [&] { content.GetChild(2)->GetChild(4)->gameObject().GetComponent<engine::Button>()->Click(); });
    online.world.StepFor(0.2f);
    EXPECT_EQ(OnlineWorld::Notice(viewer), "You cannot join Started lobbies!");
    EXPECT_FALSE(screen.lobbyJoinAllowed);
    // The refused click also used up the join permission, so the second click has to wait until it
    // returns.
    online.world.StepFor(1.05f);
    In(viewer,
       [&] { content.GetChild(0)->GetChild(4)->gameObject().GetComponent<engine::Button>()->Click(); });
    // Peer 2 created the Open lobby. A roster of 2 on both sides, host and viewer, shows that the
    // session was really joined and not just the lobby.
    EXPECT_TRUE(matchtest::StepUntilDone(online.world, [&] {
        return MatchWorld::RosterCount(online.world.peer(2)) == 2 && MatchWorld::RosterCount(viewer) == 2;
    }));
}

// Takes one screen through zero, two and then one lobby, watching the shown rows and the pool
// separately.
TEST(LobbyList, AnEmptyAnswerShowsThePanelAndAShorterOneReusesRows) {
    OnlineWorld online(3);
    engine::App& viewer = online.world.peer(2);
    LobbyRelayManager& screen = OnlineWorld::Screen(viewer);
    online.Run(viewer, [](LobbyRelayManager& s) { return s.ShowLobbies(); });
    EXPECT_TRUE(screen.noLobbiesPanel->gameObject().activeSelf());
    EXPECT_TRUE(ShownRows(screen).empty());

    online.CreateLobby("One", 4, false, 0);
    const services::Lobby second = online.CreateLobby("Two", 4, false, 1);
    // Each further listing waits out the cool-down of the one before.
    online.world.StepFor(1.05f);
    online.Run(viewer, [](LobbyRelayManager& s) { return s.ShowLobbies(); });
    EXPECT_EQ(ShownRows(screen).size(), 2u);
    // Fixes the pool at two rows before the list shrinks; the last check compares against this
    // number.
    ASSERT_EQ(screen.lobbyPool.size(), 2u);

    engine::App& secondHost = online.world.peer(1);
    // The lobby is deleted from the app that created it, and the wait ensures the service has
    // dropped it before the viewer asks again.
    matchtest::Await(online.world, In(secondHost, [&] {
                         return OnlineWorld::Services(secondHost).Lobby().DeleteLobby(second.id);
                     }));
    online.world.StepFor(1.05f);
    online.Run(viewer, [](LobbyRelayManager& s) { return s.ShowLobbies(); });
    // One row is hidden, not destroyed: the pool still holds two while a single row is active.
    EXPECT_EQ(ShownRows(screen).size(), 1u);
    EXPECT_EQ(screen.lobbyPool.size(), 2u) << "no row is made while one is free";
}

}  // namespace
