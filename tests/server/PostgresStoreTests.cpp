/*
 * Runs the services' stores on a real PostgreSQL and checks that data survives restarts, that
 * bound values come back exactly and that answers match those of the embedded back end. Tests that
 * need a database take a new one from a cluster shared by the whole process, so they do not see
 * each other's rows. Two ServerBackend objects on one database stand for two servers: all they
 * share is what the database holds. Times are passed in as plain numbers, so no test waits for a
 * clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "server/PostgresDatabase.h"
#include "server/ServerBackend.h"
#include "services/Exceptions.h"
#include "services/embedded/EmbeddedBackend.h"
#include "tests/services/SignInLimitCases.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TempDir.h"

namespace {

using server::ServerBackend;
using services::embedded::Database;
using services::embedded::DatabaseError;

const std::string Password = "correct horse";

// An empty database of the test process's cluster, named after the running test.
std::string NewDatabase() {
    // Tests must differ within the first 60 characters of their names, since only those go into
    // the database name.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // PostgreSQL folds unquoted names to lower case, so a lower-case name means the same quoted or
    // not. The character is taken as unsigned because tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // PostgreSQL cuts identifiers at 63 bytes; 60 stays below that, so the name is used as given.
    return testsupport::PostgresCluster::Shared().CreateDatabase(name.substr(0, 60));
}

TEST(PostgresStoreTests, ServersStartingTogetherMakeOneSchemaAndTheDataOutlivesServerAndDatabaseRestarts) {
    const std::string database = NewDatabase();
    std::string token, playerId, lobbyCode;
    {
        // Neither has opened the database yet, so both meet it empty.
        ServerBackend first(database), second(database);
        // The second server opens on its own thread to overlap with the first. An exception that
        // left the thread would end the process, so it is turned into a test failure.
        std::thread other([&] {
            try {
                second.Open();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
        first.Open();
        // The second server is used below and must have finished opening.
        other.join();
        auto alice = first.accounts().SignUp("alice", Password, 10);
        token = alice.sessionToken;
        playerId = alice.playerId;
        // The session was made on the first server and is used on the second, so it has to be read
        // from the database.
        lobbyCode = second.lobbies().Create(token, "Room", 4, {}, 10).lobbyCode;
        first.cloudSaves().Save(token, {{"level", "3"}}, 10);
    }
    // Both earlier servers are destroyed by now. This one is used without a call to Open, so its
    // first operation has to connect by itself.
    ServerBackend restarted(database);
    EXPECT_EQ(restarted.accounts().ResumeSession(token).playerId, playerId);
    // User names are matched without regard to case: "ALICE" finds the account "alice".
    EXPECT_EQ(restarted.accounts().SignIn("ALICE", Password, 11).playerId, playerId);
    EXPECT_EQ(restarted.cloudSaves().LoadAll(token).at("level"), "3");

    // The database itself restarts under a running server: its next call connects again.
    testsupport::PostgresCluster::Shared().Stop();
    testsupport::PostgresCluster::Shared().Start();
    // The connections from before the restart are dead, yet the caller must see no error from this
    // call.
    auto bob = restarted.accounts().CreateGuest(12);
    // The count of 2 is the host from before both restarts and the new guest.
    EXPECT_EQ(restarted.lobbies().JoinByCode(bob.sessionToken, lobbyCode, 12).players.size(), 2u);
}

TEST(PostgresStoreTests, TextNumbersAndBytesRoundTripThroughBoundParameters) {
    server::PostgresDatabase db(NewDatabase(), 1);
    // The second text mixes quotes, a backslash, both styles of placeholder and an SQL command; a
    // value pasted into the statement instead of bound would break it. The others cover empty,
    // non-ASCII and long text.
    const std::vector<std::string> texts = {"", "it's \"quoted\" ?1 $1 \\ '); DROP TABLE accounts; --",
                                            "Grüße aus 東京 🎉", std::string(5000, 'x')};
    // Compared exactly later on: 0.1 + 0.2 needs 17 significant digits to come back the same, and
    // the third value is the largest finite double.
    const std::vector<double> numbers = {0.1 + 0.2, -1e-300, 1.7976931348623157e308, 123456789.123456789};
    std::vector<uint8_t> everyByte(256);
    for (size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = uint8_t(i);
    // The third begins with zero bytes and contains \x, which opens PostgreSQL's hexadecimal form
    // of binary data. There are four blobs, as there are four texts and numbers, because one index
    // runs over all three lists.
    const std::vector<std::vector<uint8_t>> blobs = {everyByte, {}, {0, 0, '\\', 'x'}, {'?', '1'}};

    db.Transaction([&](Database& c) {
        c.Prepare("INSERT INTO accounts (id, created) VALUES ('p', 0)").Run();
        // The keys k0 to k3 sort in the order of insertion. With more than ten texts k10 would
        // come before k2 and the reading below would no longer line up.
        for (size_t i = 0; i < texts.size(); ++i) {
            c.Prepare("INSERT INTO cloud_items (player_id, key, value, written) VALUES ('p', ?1, ?2, ?3)")
                .Bind(1, "k" + std::to_string(i))
                .Bind(2, texts[i])
                .Bind(3, numbers[i])
                .Run();
            c.Prepare("INSERT INTO sessions (token_hash, player_id, created) VALUES (?1, 'p', ?2)")
                .BindBlob(1, blobs[i])
                .Bind(2, int64_t(i))
                .Run();
        }
    });
    // Reads in a second transaction, so the values come from what was committed.
    db.Transaction([&](Database& c) {
        auto items = c.Prepare("SELECT value, written FROM cloud_items WHERE player_id = 'p' ORDER BY key");
        for (size_t i = 0; i < texts.size(); ++i) {
            // Step moves to the next row and must be called before the first one is read. Columns
            // count from 0, while parameters count from 1.
            ASSERT_TRUE(items.Step());
            EXPECT_EQ(items.Text(0), texts[i]);
            EXPECT_EQ(items.Real(1), numbers[i]);
        }
        // Stepping past the last row answers false.
        EXPECT_FALSE(items.Step());
        auto sessions = c.Prepare("SELECT token_hash FROM sessions ORDER BY created");
        for (const auto& blob : blobs) {
            ASSERT_TRUE(sessions.Step());
            EXPECT_EQ(sessions.Blob(0), blob);
        }
        // A ? inside quotes is text, not a parameter; integers keep their full range.
        auto literal = c.Prepare("SELECT '?1', ?1, CAST(?2 AS BIGINT)");
        // The parameter stands alone in the select list, where no column gives it a type, hence
        // the cast. The value is the smallest 64-bit integer.
        literal.Bind(1, "bound").Bind(2, std::numeric_limits<int64_t>::min());
        ASSERT_TRUE(literal.Step());
        EXPECT_EQ(literal.Text(0), "?1");
        EXPECT_EQ(literal.Text(1), "bound");
        EXPECT_EQ(literal.Int(2), std::numeric_limits<int64_t>::min());
    });
}

TEST(PostgresStoreTests, ConcurrentJoinsOnTwoServersNeverOverfillALobby) {
    const std::string database = NewDatabase();
    ServerBackend first(database), second(database);
    const auto host = first.accounts().CreateGuest(0);
    // The host takes one place, so each lobby has two left for sixteen guests.
    constexpr int Lobbies = 6, Guests = 16, MaxPlayers = 3;
    std::vector<services::Lobby> lobbies;
    for (int i = 0; i < Lobbies; ++i)
        lobbies.push_back(first.lobbies().Create(host.sessionToken, "Race", MaxPlayers, {}, 0));
    std::vector<std::string> tokens;
    for (int i = 0; i < Guests; ++i) tokens.push_back(first.accounts().CreateGuest(0).sessionToken);

    // Every guest, half of them on each server, races for every lobby at once.
    std::atomic<int> ready{0};
    std::atomic<int> joined{0}, full{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Guests; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, i] {
            // Guests with an odd index use the first server, those with an even one the second.
            ServerBackend& server = i % 2 ? first : second;
            const std::string& token = tokens[size_t(i)];
            server.accounts().GetPlayerName(token, false);  // the pools' connections are open
            // Each thread reports itself and then spins until all 16 have done so, which lets the
            // joins start together.
            ++ready;
            while (ready.load() < Guests) std::this_thread::yield();
            // All guests take the lobbies in the same order, so they crowd onto the same one.
            for (const auto& lobby : lobbies) {
                try {
                    server.lobbies().JoinByCode(token, lobby.lobbyCode, 1);
                    ++joined;
                } catch (const services::LobbyServiceException& e) {
                    (e.reason() == services::LobbyExceptionReason::LobbyFull ? full : failed)++;
                } catch (const std::exception&) {
                    // Anything other than a full lobby counts as a failure, including a conflict
                    // between transactions that reaches the caller.
                    ++failed;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    // 6 lobbies with 2 free places give 12 joins, and 6 times 14 refusals give 84; together they
    // are the 96 attempts of 16 guests on 6 lobbies.
    EXPECT_EQ(joined.load(), Lobbies * (MaxPlayers - 1));
    EXPECT_EQ(full.load(), Lobbies * (Guests - MaxPlayers + 1));
    EXPECT_EQ(failed.load(), 0);
    // An update that changes nothing is used to read the lobby as its host. It confirms that the
    // stored player lists agree with the counts.
    for (const auto& lobby : lobbies)
        EXPECT_EQ(first.lobbies().Update(host.sessionToken, lobby.id, {}, 2).players.size(),
                  size_t(MaxPlayers));
}

// Hosts keep their own lobbies alive at the same moment: heartbeats of different lobbies must not
// conflict with each other so often that one is given up as unavailable.
TEST(PostgresStoreTests, ConcurrentHeartbeatsOfDifferentLobbiesAllSucceed) {
    const std::string database = NewDatabase();
    ServerBackend server(database, 8);
    constexpr int Hosts = 8, Beats = 60;
    std::vector<std::string> tokens, lobbyIds;
    for (int i = 0; i < Hosts; ++i) {
        tokens.push_back(server.accounts().CreateGuest(0).sessionToken);
        // Each host owns one lobby, so no two threads touch the same one.
        lobbyIds.push_back(server.lobbies().Create(tokens.back(), "Kept alive", 4, {}, 0).id);
    }
    std::atomic<int> ready{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Hosts; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < Hosts) std::this_thread::yield();
            // The beat number is also the time, so the times of one lobby rise from 1 to 60.
            // Together the threads send 480 heartbeats.
            for (int beat = 1; beat <= Beats; ++beat) {
                try {
                    server.lobbies().Heartbeat(tokens[size_t(i)], lobbyIds[size_t(i)], beat);
                } catch (const std::exception&) {
                    ++failed;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
}

TEST(PostgresStoreTests, QueriesAnswerAsTheEmbeddedBackEndDoes) {
    testsupport::TempDir dir;
    services::embedded::EmbeddedBackend embedded(dir.path() + "/services.db");
    ServerBackend server(NewDatabase());
    using services::QueryField;
    using services::QueryOp;
    struct Case {
        const char* what;
        services::QueryLobbiesOptions options;
        std::vector<std::string> names;
    };
    // Cases without an order expect the newest lobby first. Sizes are 2, 4 and 6, so "more than
    // 2.5" leaves cherry and Banana, and the fraction must not be rounded or refused. "Up to
    // Banana" in text order leaves Banana and Apple.
    const std::vector<Case> cases = {
        {"a fractional number filter",
         {10, {{QueryField::MaxPlayers, "2.5", QueryOp::Greater}}, {}},
         {"cherry", "Banana"}},
        {"a text filter",
         {10, {{QueryField::Name, "Banana", QueryOp::LessOrEqual}}, {}},
         {"Banana", "Apple"}},
        {"text index going up, unset first",
         {10, {}, {{true, QueryField::StringIndex1}}},
         {"Apple", "cherry", "Banana"}},
        {"text index going down, unset last",
         {10, {}, {{false, QueryField::StringIndex1}}},
         {"Banana", "cherry", "Apple"}},
    };
    // The casts give both pointers one type, which the list needs. Both back ends get the same
    // lobbies and the same expected names.
    for (services::backend::ServicesBackend* backend :
         {static_cast<services::backend::ServicesBackend*>(&embedded),
          static_cast<services::backend::ServicesBackend*>(&server)}) {
        SCOPED_TRACE(backend == &server ? "server" : "embedded");
        // A null index leaves the entry out, so that the lobby has no value at all in that field.
        auto create = [&](const char* name, int maxPlayers, const char* index, double now) {
            services::CreateLobbyOptions options;
            if (index)
                options.data["mode"] = {services::DataVisibility::Public, index,
                                        services::DataIndex::StringIndex1};
            backend->lobbies().Create(backend->accounts().CreateGuest(now).sessionToken, name, maxPlayers,
                                      options, now);
        };
        // Apple has no index value. By default SQLite sorts missing values first when going up and
        // PostgreSQL sorts them last, so the expected order holds on both only if the query
        // settles it.
        create("Apple", 2, nullptr, 1);
        create("Banana", 4, "b", 2);
        create("cherry", 6, "a", 3);
        // Not a member of any lobby, so it sees them as a stranger would.
        const std::string reader = backend->accounts().CreateGuest(4).sessionToken;
        for (const auto& c : cases) {
            std::vector<std::string> names;
            for (const auto& lobby : backend->lobbies().Query(reader, c.options, 4))
                names.push_back(lobby.name);
            EXPECT_EQ(names, c.names) << c.what;
        }
    }
}

// Every kind of statement the stores run, on both back ends alike: a statement PostgreSQL reads
// otherwise than SQLite fails here.
TEST(PostgresStoreTests, EveryStoreOperationAnswersAsOnTheEmbeddedBackEnd) {
    testsupport::TempDir dir;
    services::embedded::EmbeddedBackend embedded(dir.path() + "/services.db");
    ServerBackend server(NewDatabase());
    // Taken as SqlBackend because the steps use IssueAccessCode, SetBanned and CheckKey beside the
    // operations that clients have.
    for (services::embedded::SqlBackend* backend : {static_cast<services::embedded::SqlBackend*>(&embedded),
                                                    static_cast<services::embedded::SqlBackend*>(&server)}) {
        SCOPED_TRACE(backend == &server ? "server" : "embedded");
        auto& accounts = backend->accounts();
        const auto alice = accounts.SignUp("alice", Password, 1);
        const std::vector<services::LinkedIdentity> linked = accounts.LinkWithAccessCode(
            alice.sessionToken, "games", accounts.IssueAccessCode("games", "ext-a", 1), 1);
        // The two are the user name from the sign-up and the external identity just linked.
        EXPECT_EQ(linked.size(), 2u);
        // Nobody is linked to "ext-b" yet, so this sign-in creates the player. The one after it,
        // with a new code, must find that same player.
        const auto bob =
            accounts.SignInWithAccessCode("games", accounts.IssueAccessCode("games", "ext-b", 1), 1);
        EXPECT_EQ(
            accounts.SignInWithAccessCode("games", accounts.IssueAccessCode("games", "ext-b", 2), 2).playerId,
            bob.playerId);
        EXPECT_FALSE(accounts.GetPlayerName(alice.sessionToken, true).empty());
        // The store appends # and more to the chosen name, so only the start can be compared.
        EXPECT_EQ(accounts.UpdatePlayerName(alice.sessionToken, "Alice").substr(0, 6), "Alice#");

        auto& lobbies = backend->lobbies();
        services::CreateLobbyOptions options;
        options.data["mode"] = {services::DataVisibility::Public, "race", services::DataIndex::StringIndex1};
        options.data["secret"] = {services::DataVisibility::Member, "s", services::DataIndex::None};
        const auto lobby = lobbies.Create(alice.sessionToken, "Room", 4, options, 1);
        // Bob joins second, which is why his entry is read at index 1 below.
        EXPECT_EQ(lobbies.JoinById(bob.sessionToken, lobby.id, 2).players.size(), 2u);
        services::UpdateLobbyOptions update;
        update.data["mode"] = {services::DataVisibility::Public, "soccer", services::DataIndex::StringIndex1};
        update.isLocked = true;
        const auto updated = lobbies.Update(alice.sessionToken, lobby.id, update, 3);
        EXPECT_EQ(updated.data.at("mode").value, "soccer");
        EXPECT_TRUE(updated.isLocked);
        services::UpdatePlayerOptions player;
        player.connectionInfo = "udp://127.0.0.1:7777";
        EXPECT_EQ(lobbies.UpdatePlayer(bob.sessionToken, lobby.id, bob.playerId, player, 3)
                      .players[1]
                      .connectionInfo,
                  "udp://127.0.0.1:7777");
        lobbies.Heartbeat(alice.sessionToken, lobby.id, 4);
        lobbies.RemovePlayer(alice.sessionToken, lobby.id, alice.playerId, 5);  // bob hosts now
        // Only the host may update a lobby, so this shows both that the role passed to bob and
        // that the answer names him.
        EXPECT_EQ(lobbies.Update(bob.sessionToken, lobby.id, {}, 5).hostId, bob.playerId);
        lobbies.Delete(bob.sessionToken, lobby.id, 6);

        auto& relay = backend->relay();
        const auto host = relay.Create(alice.sessionToken, 2, "127.0.0.1", 7777, 6);
        const auto joined =
            relay.Join(bob.sessionToken, relay.GetJoinCode(alice.sessionToken, host.allocationId, 6), 6);
        EXPECT_EQ(joined.hostConnectionData, host.connectionData);
        EXPECT_TRUE(relay.CheckKey(host.allocationId, host.key));
        // The joining side gets a key of its own, which must not pass for the host's.
        EXPECT_FALSE(relay.CheckKey(host.allocationId, joined.key));

        auto& saves = backend->cloudSaves();
        saves.Save(alice.sessionToken, {{"level", "1"}, {"coins", "5"}}, 6);
        // Names only "level": its value is replaced and "coins" stays.
        saves.Save(alice.sessionToken, {{"level", "2"}}, 7);
        EXPECT_EQ(saves.LoadAll(alice.sessionToken),
                  (std::map<std::string, std::string>{{"coins", "5"}, {"level", "2"}}));

        accounts.SetBanned(bob.playerId, true);
        // A ban takes effect on a session that was already open, not just at the next sign-in.
        EXPECT_THROW(accounts.ResumeSession(bob.sessionToken), services::AuthenticationException);
        accounts.DeleteAccount(alice.sessionToken);
        EXPECT_THROW(accounts.ResumeSession(alice.sessionToken), services::AuthenticationException);
        // One identity, where the deleted account had two: the old link to "games" did not come
        // back with the name.
        EXPECT_EQ(accounts.SignUp("alice", Password, 8).identities.size(), 1u);  // the name is free again
    }
}

TEST(PostgresStoreTests, SignInAttemptsAreLimitedAcrossServers) {
    ServerBackend backend(NewDatabase());
    servicestest::ExpectSignInLimit(backend.accounts());
}

TEST(PostgresStoreTests, AFailedConnectionIsUnavailableAndNeverShowsTheConnectionString) {
    const std::string secret = "Sup3rSecretPassw0rd";
    // The first string is well formed, but nothing listens on port 1. The second is malformed,
    // because "unquoted words" is not a keyword with a value, and fails while it is parsed. The
    // two take different paths to an error text, and neither text may contain the password.
    for (const std::string& connection :
         {"host=127.0.0.1 port=1 user=u dbname=d connect_timeout=5 password=" + secret,
          "host=127.0.0.1 password=" + secret + " unquoted words"}) {
        // Built outside the try block: a bad connection string is not reported before Open.
        ServerBackend backend(connection);
        try {
            backend.Open();
            ADD_FAILURE() << "connected";
        } catch (const services::backend::BackendUnavailable& e) {
            EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << e.what();
        }
    }
}

}  // namespace
