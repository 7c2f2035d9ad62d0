/*
 * Runs a services server for each test and checks its refusals from two sides: through the
 * RemoteBackend client, where a refusal arrives as an exception with a code, and through raw POST
 * requests, where the status and JSON body are visible. Each test first sets up valid accounts and
 * records, then sends requests that must be refused, and at the end reads the records back with a
 * valid session. That last step shows that the refusals changed nothing and that the server still
 * answers.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "services/remote/BackendJson.h"
#include "tests/server/TestServer.h"
#include "tests/services/ServicesTestWorld.h"

// What the services server refuses, asked for over HTTP as any program could ask: sessions that are
// not valid, and one player reaching for another's records.

namespace {

namespace json = services::remote;
namespace routes = services::remote::routes;
using services::remote::Encode;

// A raw answer of the server.
struct Answer {
    // Stays 0 when the server gave no answer, which matches no HTTP status, so the caller's
    // comparison fails as well.
    int status = 0;
    json::ErrorBody error;  // when the status is not 200
    std::string body;
};

// Sends one request with a client of its own, so calls share no connection. Problems are recorded
// as test failures and not thrown, which lets the loops over many cases carry on with the next
// one.
Answer Post(const servertest::TestServer& server, const std::string& route, const std::string& token,
            const std::string& body) {
    httplib::Client http(server.url());
    // Bounds the wait, so a server that hangs on a request fails the test after seconds instead of
    // blocking the run.
    http.set_connection_timeout(5);
    http.set_read_timeout(10);
    auto result = http.Post(route, {{"Authorization", "Bearer " + token}}, body, "application/json");
    if (!result) {
        ADD_FAILURE() << route << ": no answer";
        return {};
    }
    Answer answer{result->status, {}, result->body};
    // Any status but 200 must come with a body that decodes as an ErrorBody; a bare error page
    // counts as a failure even when the status is the expected one.
    if (answer.status != 200) {
        try {
            answer.error = json::Decode<json::ErrorBody>(result->body);
        } catch (const json::BadJson& e) {
            ADD_FAILURE() << route << ": the refusal's body does not decode: " << e.what();
        }
    }
    return answer;
}

// The code a call's refusal carries (-1: it succeeded).
int RefusalCodeOf(const std::function<void()>& call) {
    // Catches just the exception that carries a service's refusal. Another kind, such as a
    // decoding error, passes through and fails the test instead of being taken for a code.
    try {
        call();
    } catch (const services::RequestFailedException& e) {
        return e.errorCode();
    }
    return -1;
}

class ServerRefusalTests : public ::testing::Test {
protected:
    // Declared first because the server is built with a function taken from it; the client comes
    // last because it connects to the running server. Destruction runs the other way round.
    servicestest::TestClock clock;
    servertest::TestServer server{clock.Fn()};
    std::shared_ptr<services::remote::RemoteBackend> remote = server.Connect();
};

// Crosses four kinds of invalid token with four operations: 16 pairs, each tried through the
// client and as a raw request.
TEST_F(ServerRefusalTests, ASessionThatIsNotValidReachesNoOperationGroup) {
    // Attached before the first token is created, so the search at the end also covers what the
    // server logs while issuing and ending sessions.
    engine::LogCapture serverLog(server.log());
    auto& accounts = remote->accounts();
    const std::string real = accounts.CreateGuest(0).sessionToken;
    struct Token {
        const char* what;
        std::string token;
    };
    // Changes just the last character, to '1' if it was '0' and to '0' otherwise. The result
    // differs from the real token yet keeps its length, so it cannot be refused for its size.
    std::vector<Token> tokens = {
        {"forged", real.substr(0, real.size() - 1) + (real.back() == '0' ? '1' : '0')}};
    {
        std::string ended = accounts.CreateGuest(0).sessionToken;
        accounts.EndSession(ended);
        tokens.push_back({"ended", ended});
        std::string deleted = accounts.CreateGuest(0).sessionToken;
        accounts.DeleteAccount(deleted);
        tokens.push_back({"of a deleted account", deleted});
        // Keeps the whole record because the ban is set by player id, directly in the server's
        // store, while the session token is the one already handed out.
        services::backend::SignInRecord banned = accounts.CreateGuest(0);
        server.stores().accounts().SetBanned(banned.playerId, true);
        tokens.push_back({"of a banned account", banned.sessionToken});
    }

    // One operation of each group, through the client's back end and as a raw request.
    struct Group {
        const char* route;
        std::string body;
        // Each service numbers its errors in an enum of its own, so the same cause has a different
        // expected code per group.
        int code;
        // Has to make the same request as `body`, since both are held to the same code.
        std::function<void(const std::string& token)> call;
    };
    const std::vector<Group> groups = {
        {routes::GetPlayerName, Encode(json::GetPlayerNameRequest{true}),
         int(services::AuthenticationErrorCode::InvalidSessionToken),
         [&](const std::string& token) { accounts.GetPlayerName(token, true); }},
        {routes::QueryLobbies, Encode(services::QueryLobbiesOptions{}),
         int(services::LobbyExceptionReason::Unauthorized),
         [&](const std::string& token) { remote->lobbies().Query(token, {}, 0); }},
        {routes::CreateAllocation, Encode(json::CreateAllocationRequest{2, "127.0.0.1", 7777}),
         int(services::RelayExceptionReason::Unauthorized),
         [&](const std::string& token) { remote->relay().Create(token, 2, "127.0.0.1", 7777, 0); }},
        {routes::SaveCloudItems, Encode(json::CloudItemsBody{{{"currency", "1"}}}),
         int(services::CloudSaveErrorCode::Unauthorized),
         [&](const std::string& token) {
             remote->cloudSaves().Save(token, {{"currency", "1"}}, 0);
         }},
    };
    for (const Token& t : tokens) {
        for (const Group& g : groups) {
            SCOPED_TRACE(std::string(g.route) + " with a token " + t.what);
            EXPECT_EQ(RefusalCodeOf([&] { g.call(t.token); }), g.code);
            Answer raw = Post(server, g.route, t.token, g.body);
            EXPECT_EQ(raw.status, 401);
            // The raw body's code must equal the one the client threw, so the client passes the
            // server's code on unchanged.
            EXPECT_EQ(raw.error.code, g.code);
        }
    }
    // The valid session still works, and no token was written to the server's log.
    EXPECT_EQ(remote->cloudSaves().LoadAll(real).size(), 0u);
    for (const auto& line : serverLog.Entries()) {
        EXPECT_EQ(line.text.find(real), std::string::npos) << line.text;
        for (const Token& t : tokens) EXPECT_EQ(line.text.find(t.token), std::string::npos) << line.text;
    }
}

// Uses a valid session throughout, so the refusals rest on who owns a record and not on the token.
TEST_F(ServerRefusalTests, APlayerReachesNoOtherPlayersRecords) {
    auto& accounts = remote->accounts();
    const services::backend::SignInRecord owner = accounts.CreateGuest(0);
    const services::backend::SignInRecord other = accounts.CreateGuest(0);
    services::CreateLobbyOptions options;
    options.data["Join Code Key"] = {services::DataVisibility::Member, "RELAY1"};
    const services::Lobby lobby = remote->lobbies().Create(owner.sessionToken, "Owned", 4, options, 0);
    // The other player joins the lobby as a member. The refusals below therefore cannot be
    // explained by being an outsider; membership alone must not give a host's or the owner's
    // rights.
    remote->lobbies().JoinByCode(other.sessionToken, lobby.lobbyCode, 0);
    const services::Allocation allocation =
        remote->relay().Create(owner.sessionToken, 2, "127.0.0.1", 7777, 0);
    const std::map<std::string, std::string> ownerItems = {{"currency", R"({"Quazels":150})"}};
    remote->cloudSaves().Save(owner.sessionToken, ownerItems, 0);

    // The other player's own token, asking for what belongs to the owner (or to the lobby's host).
    services::UpdateLobbyOptions takeOver;
    takeOver.isLocked = true;
    struct Attempt {
        const char* what;
        const char* route;
        std::string body;
    };
    const std::vector<Attempt> attempts = {
        {"change the owner's lobby entry", routes::UpdateLobbyPlayer,
         Encode(json::UpdatePlayerRequest{lobby.id, owner.playerId, {.connectionInfo = "10.0.0.1:1"}})},
        {"remove the owner", routes::RemoveLobbyPlayer,
         Encode(json::LobbyPlayerRequest{lobby.id, owner.playerId})},
        {"update the lobby", routes::UpdateLobby, Encode(json::UpdateLobbyRequest{lobby.id, takeOver})},
        {"delete the lobby", routes::DeleteLobby, Encode(json::LobbyIdRequest{lobby.id})},
        {"read the owner's join code", routes::GetJoinCode,
         Encode(json::AllocationIdRequest{allocation.allocationId})},
    };
    for (const Attempt& a : attempts) {
        Answer answer = Post(server, a.route, other.sessionToken, a.body);
        // 403 and not 401: the server accepts the session, but the player behind it may not do
        // this.
        EXPECT_EQ(answer.status, 403) << a.what;
        EXPECT_NE(answer.error.message, "") << a.what;
    }

    // Cloud items are the token's player's alone: a body naming the owner changes nothing.
    std::string load = R"({"playerId":")" + owner.playerId + R"("})";
    Answer loaded = Post(server, routes::LoadCloudItems, other.sessionToken, load);
    ASSERT_EQ(loaded.status, 200);
    EXPECT_TRUE(json::Decode<json::CloudItemsBody>(loaded.body).items.empty());
    std::string save = Encode(json::CloudItemsBody{{{"currency", "0"}}});
    // Inserts right after the opening brace, turning {"items":...} into
    // {"playerId":"...","items":...}. The body stays valid JSON, so the server answers 200.
    save.insert(1, R"("playerId":")" + owner.playerId + R"(",)");
    EXPECT_EQ(Post(server, routes::SaveCloudItems, other.sessionToken, save).status, 200);
    // Checks both sides of the write: the owner still has 150 Quazels, and the "0" went to the
    // player whose token was sent.
    EXPECT_EQ(remote->cloudSaves().LoadAll(owner.sessionToken), ownerItems);
    EXPECT_EQ(remote->cloudSaves().LoadAll(other.sessionToken),
              (std::map<std::string, std::string>{{"currency", "0"}}));

    // The owner's lobby is as it was.
    services::Lobby seen = remote->lobbies().JoinById(owner.sessionToken, lobby.id, 0);
    // The owner is already in the lobby, so joining by id serves to read it back. Two players at
    // the end mean that the owner was neither removed nor added again.
    EXPECT_EQ(seen.hostId, owner.playerId);
    EXPECT_FALSE(seen.isLocked);
    ASSERT_EQ(seen.players.size(), 2u);
    EXPECT_EQ(seen.players[0].connectionInfo, "");
}

// JSON that parses but carries what no text or field may hold: escapes that decode to a NUL or to half
// a UTF-16 pair, and nesting deep enough to exhaust a recursive reader. Each is refused as a bad
// request, and the server goes on serving.
TEST_F(ServerRefusalTests, EscapedTextThatIsNotValidAndDeepNestingAreRefused) {
    const std::string token = remote->accounts().CreateGuest(0).sessionToken;
    // The brackets balance, 600000 characters in all, so depth is the one thing wrong with the
    // text.
    const std::string deep = std::string(300000, '[') + std::string(300000, ']');
    struct Case {
        const char* what;
        const char* route;
        std::string body;
        // The service the error must name: the one operated on for an escaped NUL, "server" for
        // the surrogate and nesting cases.
        std::string service;
    };
    // Raw string literals keep the backslashes, so the server receives the escape sequences as
    // text and has to decode them itself.
    const std::vector<Case> cases = {
        {"an escaped NUL", routes::UpdatePlayerName, R"({"name":"a\u0000b"})", "auth"},
        {"an escaped NUL in a cloud value", routes::SaveCloudItems, R"({"items":{"k":"a\u0000b"}})",
         "cloudsave"},
        {"half a surrogate pair", routes::UpdatePlayerName, R"({"name":"\ud800"})", "server"},
        {"a deeply nested body", routes::LobbyHeartbeat, deep, "server"},
        {"a deeply nested field", routes::LobbyHeartbeat, R"({"lobbyId":)" + deep + "}", "server"},
    };
    for (const Case& c : cases) {
        Answer answer = Post(server, c.route, token, c.body);
        EXPECT_EQ(answer.status, 400) << c.what;
        EXPECT_EQ(answer.error.service, c.service) << c.what;
    }
    EXPECT_EQ(remote->cloudSaves().LoadAll(token).size(), 0u);
    // The same token still gets a name after all five refusals, so neither the session nor the
    // server was harmed by them.
    EXPECT_FALSE(remote->accounts().GetPlayerName(token, true).empty());
}

}  // namespace
