/*
 * Checks the lobby service through two or more clients that share one world, on each back end the
 * suite is given. Tests follow a lobby from creation through joining, updates and host handover to
 * deletion or expiry, and match each refusal to its reason code. Time moves by the world's clock,
 * which tests advance by hand to order lobbies by age and to let them expire. Where a test needs a
 * member's current view of a lobby, it joins again, which returns the record without adding a
 * second membership.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "services/Exceptions.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using services::DataIndex;
using services::DataObject;
using services::DataVisibility;
using services::Lobby;
using services::LobbyExceptionReason;
using services::LobbyServiceException;
using services::QueryField;
using services::QueryFilter;
using services::QueryOp;
using servicestest::Client;
using servicestest::ServicesWorld;

// The record the online-play screen creates: relay code for members, version searchable, not started.
services::CreateLobbyOptions GameLobby(const std::string& version, bool isPrivate = false) {
    services::CreateLobbyOptions options;
    options.isPrivate = isPrivate;
    options.data["Join Code Key"] = {DataVisibility::Member, "RELAY1", DataIndex::None};
    // Stored under StringIndex1, which is the field the quick join filters compare; without an
    // index the version could be read but not matched there.
    options.data["Host Version"] = {DataVisibility::Public, version, DataIndex::StringIndex1};
    options.data["Is Started"] = {DataVisibility::Public, "False", DataIndex::None};
    return options;
}

// Waits for the task to fail with a LobbyServiceException and returns its reason. Pass the client
// whose call made the task, as the callers here do.
LobbyExceptionReason ReasonOf(Client& c, const auto& task) {
    return c.Fail<LobbyServiceException>(task).reason();
}

// Keeps the order of the input, so a comparison checks sorting as well as content.
std::vector<std::string> Names(const std::vector<Lobby>& lobbies) {
    std::vector<std::string> names;
    for (const auto& l : lobbies) names.push_back(l.name);
    return names;
}

SERVICES_BACKEND_SUITE(LobbyServiceTests);

TEST_P(LobbyServiceTests, LobbyLifecycleAcrossTwoApps) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& guest = world.AddGuest("guest");

    // The apostrophe and double quotes in the name check that text survives storage and transport
    // unchanged.
    Lobby created = host.Await(host.lobby().CreateLobby("Friday's \"Party\"", 4, GameLobby("1.0.3")));
    EXPECT_EQ(created.name, "Friday's \"Party\"");
    EXPECT_EQ(created.hostId, host.auth().PlayerId());
    EXPECT_EQ(created.lobbyCode.size(), 6u);
    // The creator takes a seat at once: 4 seats less the host leave 3.
    EXPECT_EQ(created.availableSlots, 3);
    EXPECT_EQ(created.data.at("Join Code Key").value, "RELAY1");

    // Outsiders see the lobby in the list, without its code or member-only data.
    auto listed = guest.Await(guest.lobby().QueryLobbies());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, created.id);
    EXPECT_EQ(listed[0].lobbyCode, "");
    EXPECT_EQ(listed[0].data.count("Join Code Key"), 0u);
    EXPECT_EQ(listed[0].data.at("Host Version").value, "1.0.3");
    // The player list is visible to outsiders, unlike the code and the member-only data.
    EXPECT_EQ(listed[0].players.size(), 1u);

    // Joining by code (typed in lower case) makes the guest a member who sees everything.
    std::string typed = created.lobbyCode;
    std::transform(typed.begin(), typed.end(), typed.begin(), [](char c) { return char(std::tolower(c)); });
    Lobby joined = guest.Await(guest.lobby().JoinLobbyByCode(typed));
    EXPECT_EQ(joined.id, created.id);
    EXPECT_EQ(joined.data.at("Join Code Key").value, "RELAY1");
    ASSERT_EQ(joined.players.size(), 2u);
    // Players are listed in the order they joined: the host is at index 0, the guest at index 1.
    // The checks on players[1] below rely on this.
    EXPECT_EQ(joined.players[1].id, guest.auth().PlayerId());

    // Each member writes its own connection fields.
    services::UpdatePlayerOptions mine;
    // Only the fields set here are sent as changes; the id is just text to this call and names no
    // allocation made in this test.
    mine.allocationId = "0b5c2c66-7a9e-4a57-9a53-6e0d1f2a3b4c";
    mine.connectionInfo = "127.0.0.1:7777";
    Lobby afterPlayerUpdate =
        guest.Await(guest.lobby().UpdatePlayer(created.id, guest.auth().PlayerId(), mine));
    EXPECT_EQ(afterPlayerUpdate.players[1].allocationId, *mine.allocationId);
    EXPECT_EQ(afterPlayerUpdate.players[1].connectionInfo, "127.0.0.1:7777");

    // The host starts the game: data merged key by key, and the lobby locked.
    services::UpdateLobbyOptions start;
    // Only this key is sent. An update that replaced the whole map would lose Host Version, which
    // is checked below.
    start.data["Is Started"] = {DataVisibility::Public, "True", DataIndex::None};
    start.isLocked = true;
    Lobby started = host.Await(host.lobby().UpdateLobby(created.id, start));
    EXPECT_EQ(started.data.at("Is Started").value, "True");
    EXPECT_EQ(started.data.at("Host Version").value, "1.0.3");  // untouched keys stay
    EXPECT_TRUE(started.isLocked);
    EXPECT_TRUE(guest.Await(guest.lobby().QueryLobbies()).empty());  // locked lobbies are not listed

    // The guest leaves, the host deletes: the lobby is gone for everyone.
    guest.Await(guest.lobby().RemovePlayer(created.id, guest.auth().PlayerId()));
    host.Await(host.lobby().DeleteLobby(created.id));
    // Deleted lobbies answer both a join and the former host's heartbeat with LobbyNotFound, not
    // with a permission error.
    EXPECT_EQ(ReasonOf(guest, guest.lobby().JoinLobbyById(created.id)), LobbyExceptionReason::LobbyNotFound);
    EXPECT_EQ(ReasonOf(host, host.lobby().SendHeartbeatPing(created.id)),
              LobbyExceptionReason::LobbyNotFound);
}

TEST_P(LobbyServiceTests, JoinRefusalsCarryTheirReasonCodes) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& second = world.AddGuest("second");
    Client& third = world.AddGuest("third");
    // Two seats, one held by the host; the join by second below fills the lobby, so third meets it
    // full.
    Lobby pair = host.Await(host.lobby().CreateLobby("Pair", 2, GameLobby("1.0")));
    Lobby locked = host.Await(host.lobby().CreateLobby("Locked", 8, GameLobby("1.0")));
    services::UpdateLobbyOptions lock;
    lock.isLocked = true;
    // The lock is a separate update because the options used to create the lobby here do not set
    // it.
    host.Await(host.lobby().UpdateLobby(locked.id, lock));
    Lobby secret = host.Await(host.lobby().CreateLobby("Secret", 8, GameLobby("1.0", true)));
    second.Await(second.lobby().JoinLobbyById(pair.id));
    // Joining again is harmless: still one membership.
    EXPECT_EQ(second.Await(second.lobby().JoinLobbyByCode(pair.lobbyCode)).players.size(), 2u);

    struct Case {
        const char* what;
        std::function<engine::Task<Lobby>()> join;
        LobbyExceptionReason reason;
    };
    auto& lobby = third.lobby();
    // Each case holds a function and not a running task, so a join starts only when the loop
    // reaches it and its failure is collected before the next begins. The lambdas capture local
    // lobbies by reference and must not outlive this test.
    std::vector<Case> cases = {
        {"full by id", [&] { return lobby.JoinLobbyById(pair.id); }, LobbyExceptionReason::LobbyFull},
        {"full by code", [&] { return lobby.JoinLobbyByCode(pair.lobbyCode); },
         LobbyExceptionReason::LobbyFull},
        {"locked", [&] { return lobby.JoinLobbyByCode(locked.lobbyCode); },
         LobbyExceptionReason::LobbyLocked},
        {"malformed code", [&] { return lobby.JoinLobbyByCode("AB C!"); },
         LobbyExceptionReason::InvalidJoinCode},
        {"unknown code", [&] { return lobby.JoinLobbyByCode("ZZZZZZ"); },
         LobbyExceptionReason::LobbyNotFound},
        {"unknown id", [&] { return lobby.JoinLobbyById("no-such-lobby"); },
         LobbyExceptionReason::LobbyNotFound},
        // A private lobby is reached through its code only.
        {"private by id", [&] { return lobby.JoinLobbyById(secret.id); },
         LobbyExceptionReason::LobbyNotFound},
    };
    // "AB C!" has a space and a punctuation mark, so it is refused as malformed, while "ZZZZZZ"
    // has the right form and merely finds no lobby. The private lobby reports LobbyNotFound by id,
    // the same answer as an id that does not exist, so its existence is not revealed.
    for (const auto& c : cases) EXPECT_EQ(ReasonOf(third, c.join()), c.reason) << c.what;
    // The same player who was refused by id gets in with the code, so it is the route that
    // decides, not the player.
    EXPECT_EQ(third.Await(lobby.JoinLobbyByCode(secret.lobbyCode)).id, secret.id);

    // Without a signed-in player nothing is reached.
    third.auth().SignOut(false);
    EXPECT_EQ(ReasonOf(third, lobby.QueryLobbies()), LobbyExceptionReason::Unauthorized);
}

TEST_P(LobbyServiceTests, QuickJoinPicksAnOpenLobbyOfTheSameVersion) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& player = world.AddGuest("player");
    Lobby older = host.Await(host.lobby().CreateLobby("Older version", 8, GameLobby("1.0")));
    // Each step of the clock gives the next lobbies a later creation time; without it, "oldest"
    // would be undecided between lobbies made at the same moment.
    world.clock.Advance(1);
    // With a limit of 1 the host alone fills it. This lobby, the private one and the started one
    // are all older than "Match", so picking by age alone would choose one of them.
    host.Await(host.lobby().CreateLobby("Full", 1, GameLobby("1.1")));
    host.Await(host.lobby().CreateLobby("Private", 8, GameLobby("1.1", true)));
    // A started match locks its lobby: quick join must not drop players into it.
    Lobby started = host.Await(host.lobby().CreateLobby("Started", 8, GameLobby("1.1")));
    services::UpdateLobbyOptions lock;
    lock.isLocked = true;
    host.Await(host.lobby().UpdateLobby(started.id, lock));
    world.clock.Advance(1);
    Lobby match = host.Await(host.lobby().CreateLobby("Match", 8, GameLobby("1.1")));
    world.clock.Advance(1);
    host.Await(host.lobby().CreateLobby("Newer match", 8, GameLobby("1.1")));

    std::vector<QueryFilter> sameVersion = {{QueryField::StringIndex1, "1.1", QueryOp::Equal}};
    Lobby joined = player.Await(player.lobby().QuickJoinLobby(sameVersion));
    EXPECT_EQ(joined.id, match.id);  // the oldest open one; full, private and locked ones are skipped

    // The comparison is on the whole text: "1.1.0" does not equal "1.1", though it begins with it.
    std::vector<QueryFilter> otherVersion = {{QueryField::StringIndex1, "1.1.0", QueryOp::Equal}};
    EXPECT_EQ(ReasonOf(player, player.lobby().QuickJoinLobby(otherVersion)),
              LobbyExceptionReason::NoOpenLobbies);
    // With no filter the version no longer matters, so the oldest open lobby wins, the 1.0 one.
    // Already being in another lobby does not prevent the join.
    EXPECT_EQ(player.Await(player.lobby().QuickJoinLobby({})).id, older.id);
}

TEST_P(LobbyServiceTests, QueryFiltersOrdersAndPages) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& viewer = world.AddGuest("viewer");
    for (int i = 0; i < 12; ++i) {
        // 5 and 12 share no factor, so the letters A to L each appear once but out of order: A, F,
        // K, D and so on. Sorting by name therefore differs from sorting by age. The limits run
        // from 2 to 13.
        host.Await(host.lobby().CreateLobby("Lobby " + std::string(1, char('A' + (i * 5) % 12)), 2 + i,
                                            GameLobby("1.0")));
        world.clock.Advance(1);
    }
    host.Await(host.lobby().CreateLobby("Hidden", 4, GameLobby("1.0", true)));

    auto page = viewer.Await(viewer.lobby().QueryLobbies());
    ASSERT_EQ(page.size(), 10u);                           // the default page size
    EXPECT_GT(page.front().created, page.back().created);  // newest first

    services::QueryLobbiesOptions byName;
    byName.count = 3;
    // True asks for ascending order; the query for roomy lobbies below passes false and expects
    // the largest first.
    byName.order = {{true, QueryField::Name}};
    EXPECT_EQ(Names(viewer.Await(viewer.lobby().QueryLobbies(byName))),
              (std::vector<std::string>{"Lobby A", "Lobby B", "Lobby C"}));

    services::QueryLobbiesOptions roomy;
    roomy.count = 100;
    // Filters are combined, and both values are compared as numbers although they are passed as
    // text. Compared as text, a limit of 9 would count as greater than "10" and slip in. Limits 10
    // to 13 pass the first filter and have 9 to 12 free seats, as the host takes one.
    roomy.filters = {{QueryField::MaxPlayers, "10", QueryOp::GreaterOrEqual},
                     {QueryField::AvailableSlots, "12", QueryOp::Less}};
    roomy.order = {{false, QueryField::MaxPlayers}};
    auto found = viewer.Await(viewer.lobby().QueryLobbies(roomy));
    std::vector<int> limits;
    for (const auto& l : found) limits.push_back(l.maxPlayers);
    EXPECT_EQ(limits, (std::vector<int>{12, 11, 10}));  // 13 players leaves 12 free: excluded

    services::QueryLobbiesOptions bad;
    // A value that is not a number cannot be compared with a numeric field; the query is refused
    // instead of returning an empty list.
    bad.filters = {{QueryField::AvailableSlots, "many", QueryOp::Greater}};
    EXPECT_EQ(ReasonOf(viewer, viewer.lobby().QueryLobbies(bad)), LobbyExceptionReason::BadRequest);
    // The bad filter is removed so that the zero count alone can cause the second refusal.
    bad.filters.clear();
    bad.count = 0;
    EXPECT_EQ(ReasonOf(viewer, viewer.lobby().QueryLobbies(bad)), LobbyExceptionReason::BadRequest);
}

TEST_P(LobbyServiceTests, ALobbyWithoutHeartbeatFor30SecondsDisappears) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& viewer = world.AddGuest("viewer");
    Lobby lobby = host.Await(host.lobby().CreateLobby("Kept alive", 4, GameLobby("1.0")));

    world.clock.Advance(20);
    host.Await(host.lobby().SendHeartbeatPing(lobby.id));
    // The age since creation is already past 30 seconds, so the lobby is still listed only because
    // the heartbeat restarted the count.
    world.clock.Advance(29.5);  // 49.5 s after creation, 29.5 s after the heartbeat
    EXPECT_EQ(viewer.Await(viewer.lobby().QueryLobbies()).size(), 1u);

    // This makes exactly 30 seconds since the heartbeat, so the limit itself already counts as
    // expired. The viewer's query half a second earlier did not extend the lobby's life.
    world.clock.Advance(0.5);
    EXPECT_TRUE(viewer.Await(viewer.lobby().QueryLobbies()).empty());
    // A late heartbeat cannot bring the lobby back, and its code no longer leads anywhere.
    EXPECT_EQ(ReasonOf(host, host.lobby().SendHeartbeatPing(lobby.id)), LobbyExceptionReason::LobbyNotFound);
    EXPECT_EQ(ReasonOf(viewer, viewer.lobby().JoinLobbyByCode(lobby.lobbyCode)),
              LobbyExceptionReason::LobbyNotFound);
}

TEST_P(LobbyServiceTests, OnlyTheHostChangesTheLobbyAndPlayersRemoveOnlyThemselves) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& a = world.AddGuest("a");
    Client& b = world.AddGuest("b");
    Lobby lobby = host.Await(host.lobby().CreateLobby("Guarded", 4, GameLobby("1.0")));
    a.Await(a.lobby().JoinLobbyById(lobby.id));
    b.Await(b.lobby().JoinLobbyById(lobby.id));
    const std::string hostId = host.auth().PlayerId(), aId = a.auth().PlayerId(), bId = b.auth().PlayerId();

    services::UpdateLobbyOptions takeOver;
    takeOver.isLocked = true;
    // Combines a lock with new data, so the check below shows that neither part of a refused
    // update was applied.
    takeOver.data["Join Code Key"] = {DataVisibility::Member, "EVIL", DataIndex::None};
    services::UpdatePlayerOptions spoof;
    spoof.connectionInfo = "10.0.0.1:1";
    // The caller is a member in all five attempts, so membership alone gives no right to change
    // the lobby or another player.
    EXPECT_EQ(ReasonOf(a, a.lobby().UpdateLobby(lobby.id, takeOver)), LobbyExceptionReason::Forbidden);
    EXPECT_EQ(ReasonOf(a, a.lobby().UpdatePlayer(lobby.id, bId, spoof)), LobbyExceptionReason::Forbidden);
    EXPECT_EQ(ReasonOf(a, a.lobby().SendHeartbeatPing(lobby.id)), LobbyExceptionReason::Forbidden);
    EXPECT_EQ(ReasonOf(a, a.lobby().RemovePlayer(lobby.id, bId)), LobbyExceptionReason::Forbidden);
    EXPECT_EQ(ReasonOf(a, a.lobby().DeleteLobby(lobby.id)), LobbyExceptionReason::Forbidden);
    // The host is already a member, so this join only reads the current state; the count of 3
    // below confirms that nobody was added or removed.
    Lobby unchanged = host.Await(host.lobby().JoinLobbyById(lobby.id));
    EXPECT_FALSE(unchanged.isLocked);
    EXPECT_EQ(unchanged.data.at("Join Code Key").value, "RELAY1");
    EXPECT_EQ(unchanged.players.size(), 3u);

    // The host removes others; removing a non-member names the player as missing.
    host.Await(host.lobby().RemovePlayer(lobby.id, bId));
    EXPECT_EQ(ReasonOf(host, host.lobby().RemovePlayer(lobby.id, bId)), LobbyExceptionReason::PlayerNotFound);
    // Once removed, b is told that the player is missing, even for its own record; Forbidden is
    // the answer for touching somebody else's.
    EXPECT_EQ(ReasonOf(b, b.lobby().UpdatePlayer(lobby.id, bId, spoof)),
              LobbyExceptionReason::PlayerNotFound);

    // A host that leaves hands the lobby over; the last one out deletes it.
    host.Await(host.lobby().RemovePlayer(lobby.id, hostId));
    // An empty update changes nothing but is still open to the host alone. The same call by this
    // client was Forbidden earlier, so success shows that the role has moved. With b gone, a is
    // the only possible heir.
    Lobby handedOver = a.Await(a.lobby().UpdateLobby(lobby.id, {}));
    EXPECT_EQ(handedOver.hostId, aId);
    a.Await(a.lobby().RemovePlayer(lobby.id, aId));
    EXPECT_EQ(ReasonOf(a, a.lobby().JoinLobbyById(lobby.id)), LobbyExceptionReason::LobbyNotFound);
}

TEST_P(LobbyServiceTests, SimultaneousJoinsNeverOvershootThePlayerLimit) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Lobby lobby = host.Await(host.lobby().CreateLobby("Three seats", 3, GameLobby("1.0")));
    // Holds pointers into the world, which owns the clients; they stay usable while further guests
    // are added.
    std::vector<Client*> joiners;
    for (int i = 0; i < 5; ++i) joiners.push_back(&world.AddGuest("joiner" + std::to_string(i)));

    // Every join is in flight before any finishes.
    std::vector<engine::Task<Lobby>> joins;
    for (Client* c : joiners) joins.push_back(c->lobby().JoinLobbyByCode(lobby.lobbyCode));
    int joined = 0, full = 0;
    for (size_t i = 0; i < joins.size(); ++i) {
        // Each task is finished on the app of the client that started it, so the joins are paired
        // by index.
        servicestest::WaitFor(joiners[i]->app, joins[i]);
        try {
            // Throws the failure stored in the task, so the counter is raised only for a join that
            // succeeded.
            joins[i].Result();
            ++joined;
        } catch (const LobbyServiceException& e) {
            EXPECT_EQ(e.reason(), LobbyExceptionReason::LobbyFull);
            ++full;
        }
    }
    // The host holds one of three seats, leaving two: of five joins, two get in and three are told
    // the lobby is full. Which ones win is left open.
    EXPECT_EQ(joined, 2);
    EXPECT_EQ(full, 3);
    // Reads the stored record as well, because the answers given to the joiners could add up while
    // the player list did not.
    EXPECT_EQ(host.Await(host.lobby().JoinLobbyById(lobby.id)).players.size(), 3u);
}

}  // namespace
