// The services over HTTP: RemoteBackend -> ServicesHttpServer -> an embedded back end on a
// temporary file, the error mapping, and the server's answers to requests it cannot serve.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>

#include "engine/App.h"
#include "engine/log/Log.h"
#include "server/ServicesHttpServer.h"
#include "services/Services.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/remote/BackendJson.h"
#include "services/remote/RemoteBackend.h"
#include "tests/services/ServicesTestWorld.h"
#include "tests/support/TempDir.h"

namespace {

using namespace services;
using backend::BackendUnavailable;
using backend::ServicesBackend;
using embedded::EmbeddedBackend;
using remote::RemoteBackend;
using remote::RemoteBackendOptions;

// The embedded back end stands both behind the HTTP server and open to the test, so one operation
// can go through remote_ and then be checked on embedded_. Members are destroyed in reverse order:
// client, server, back end, clock, log, directory. Keep that order when adding one, since the
// server calls back into now_ and log_ while it runs.
class HttpServerTest : public testing::Test {
protected:
    // Puts a server on the given back end and points remote_ at it. A test may call it again after
    // SetUp to swap the back end or the options; the earlier server is destroyed when server_ is
    // assigned, and the earlier client would still hold its address, so both are replaced
    // together.
    void Serve(std::shared_ptr<ServicesBackend> backend, server::HttpServerOptions options = {}) {
        server_ = std::make_unique<server::ServicesHttpServer>(
            std::move(backend), [this] { return now_.load(); }, options, log_);
        // A failed assertion leaves only this function, not the test that called it, and remote_
        // then stays as it was: null on the first call.
        ASSERT_TRUE(server_->Start());
        // The address is asked of the running server rather than fixed here, and 5 is the timeout
        // in seconds.
        remote_ = std::make_unique<RemoteBackend>(RemoteBackendOptions{server_->Url(), 5});
    }
    // The embedded back end is the default; a test that needs another one calls Serve itself.
    void SetUp() override { Serve(embedded_); }

    // One raw POST, for requests the remote back end never makes.
    httplib::Result Post(const std::string& path, const std::string& body, const std::string& token = "") {
        // The client lives for one call. The result is empty when no answer arrives at all, which
        // is why callers assert on it before they read the status.
        httplib::Client client(server_->Url());
        httplib::Headers headers;
        // An empty token leaves the header out altogether instead of sending a bare "Bearer ",
        // which is how the test of refused requests makes one with no credentials.
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        return client.Post(path.c_str(), headers, body, "application/json");
    }

    // Declared first and so destroyed last: the database file in it is in use until embedded_ is
    // gone.
    testsupport::TempDir dir_;
    engine::Log log_;
    // Attached to log_, so it must come after it here and be destroyed before it.
    engine::LogCapture capture_{log_};
    // Atomic because the server reads the time while it handles requests, outside the test's
    // thread, and tests move it between calls.
    std::atomic<double> now_ = 1000;
    // Shared with the server, so that what a client does over HTTP shows up here without another
    // connection to the file.
    std::shared_ptr<EmbeddedBackend> embedded_ =
        std::make_shared<EmbeddedBackend>(dir_.path() + "/services.db");
    std::unique_ptr<server::ServicesHttpServer> server_;
    std::unique_ptr<RemoteBackend> remote_;
};

// The codec's text of a value: what the tests compare values by (the embedded back end's answers
// never pass through the codec, so a field the codec loses shows as a difference).
template <class T>
std::string Text(const T& value) {
    return remote::Encode(value);
}

// Walks one account through its life over HTTP. Calls through remote_ pass 0 as the time, while
// direct calls pass now_, the clock the server was given.
TEST_F(HttpServerTest, AccountOperationsRoundTrip) {
    remote_->Open();
    auto& accounts = remote_->accounts();
    auto signedUp = accounts.SignUp("alice", "correct horse", 0);
    auto signedIn = accounts.SignIn("alice", "correct horse", 0);
    EXPECT_EQ(signedIn.playerId, signedUp.playerId);
    // Signing in opens a second session beside the one from the sign-up. The end of the test needs
    // both: one is ended, the other deletes the account.
    EXPECT_NE(signedIn.sessionToken, signedUp.sessionToken);
    EXPECT_EQ(Text(accounts.ResumeSession(signedIn.sessionToken)), Text(signedIn));
    std::string name = accounts.UpdatePlayerName(signedIn.sessionToken, "Alice Ünïcode");
    // Only the start is compared because the store adds a suffix to the chosen name. The accented
    // letters show that UTF-8 text passes both ways unharmed.
    EXPECT_TRUE(name.starts_with("Alice Ünïcode")) << name;
    EXPECT_EQ(accounts.GetPlayerName(signedIn.sessionToken, false), name);

    // Access codes are issued on the operator's side, then redeemed over HTTP.
    std::string code = embedded_->accounts().IssueAccessCode(GameServicesProvider, "external-1", now_);
    // The guest starts without this external identity, so the single entry expected after linking
    // is the one the code brought.
    auto guest = accounts.CreateGuest(0);
    auto identities = accounts.LinkWithAccessCode(guest.sessionToken, GameServicesProvider, code, 0);
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(identities[0], (LinkedIdentity{std::string(GameServicesProvider), "external-1"}));
    code = embedded_->accounts().IssueAccessCode(GameServicesProvider, "external-1", now_);
    // A second code for the same external identity must lead to the player it was linked to, not
    // to a new one.
    EXPECT_EQ(accounts.SignInWithAccessCode(GameServicesProvider, code, 0).playerId, guest.playerId);

    // Ends this session alone: the token from the sign-up still works two lines below.
    accounts.EndSession(signedIn.sessionToken);
    EXPECT_THROW(accounts.ResumeSession(signedIn.sessionToken), AuthenticationException);
    accounts.DeleteAccount(signedUp.sessionToken);
    // The password is the right one, so the refusal can only come from the account being gone.
    EXPECT_THROW(accounts.SignIn("alice", "correct horse", 0), AuthenticationException);
}

// Two guests, one hosting and one joining, go through the lobby operations over HTTP. Where the
// whole answer matters it is compared with what the embedded back end says to the same question.
TEST_F(HttpServerTest, LobbyOperationsRoundTripWithDataFiltersAndOrders) {
    auto& lobbies = remote_->lobbies();
    std::string host = remote_->accounts().CreateGuest(0).sessionToken;
    std::string other = remote_->accounts().CreateGuest(0).sessionToken;
    struct Case {
        const char* name;
        int maxPlayers;
        const char* mode;
    };
    // The three lobbies differ in name, size and mode, the fields that the queries below filter
    // and sort by.
    for (const Case& c : {Case{"Alpha", 4, "race"}, Case{"Bravo", 8, "soccer"}, Case{"Charlie", 2, "race"}}) {
        CreateLobbyOptions options;
        options.data["mode"] = {DataVisibility::Public, c.mode, DataIndex::StringIndex1};
        options.data["secret"] = {DataVisibility::Member, "member-only", DataIndex::None};
        Lobby lobby = lobbies.Create(host, c.name, c.maxPlayers, options, 0);
        // The creator is a member, so the answer holds the member-only entry as well as the public
        // one.
        EXPECT_EQ(lobby.data, options.data);
        EXPECT_EQ(lobby.lobbyCode.size(), embedded::LobbyStore::CodeLength);
        // Moves the server's clock so that the lobbies are created at 1000, 1001 and 1002; with
        // equal times an order by creation would have no single right answer.
        now_ = now_ + 1;
    }
    // With the defaults first, the others give: "race" by name, Alpha and Charlie; at least 4
    // players from the largest down, Bravo (8) and Alpha (4); all but Bravo by creation, Alpha and
    // Charlie.
    const std::vector<QueryLobbiesOptions> queries = {
        {},
        {10, {{QueryField::StringIndex1, "race", QueryOp::Equal}}, {{true, QueryField::Name}}},
        {2, {{QueryField::MaxPlayers, "4", QueryOp::GreaterOrEqual}}, {{false, QueryField::MaxPlayers}}},
        {10, {{QueryField::Name, "Bravo", QueryOp::NotEqual}}, {{true, QueryField::Created}}},
    };
    // The same player asks both ways at the same time, so a difference in the texts comes from the
    // HTTP path.
    for (const auto& query : queries) {
        auto viaServer = lobbies.Query(other, query, 0);
        auto direct = embedded_->lobbies().Query(other, query, now_);
        EXPECT_EQ(Text(remote::LobbiesBody{viaServer}), Text(remote::LobbiesBody{direct})) << Text(query);
        // Two empty lists would compare equal, so each query must also find something.
        EXPECT_FALSE(viaServer.empty());
    }

    // Bravo is the only lobby with mode "soccer", which makes the outcome of the quick join
    // certain.
    Lobby lobby = lobbies.QuickJoin(other, {{QueryField::StringIndex1, "soccer", QueryOp::Equal}}, 0);
    EXPECT_EQ(lobby.name, "Bravo");
    // Having joined, the player may now read the entry with member visibility.
    EXPECT_EQ(lobby.data.at("secret").value, "member-only");
    // Players are listed with the host first, so the one who just joined is at index 1.
    std::string otherId = lobby.players.at(1).id;
    lobby = lobbies.UpdatePlayer(other, lobby.id, otherId, {std::nullopt, std::string("udp:1.2.3.4")}, 0);
    EXPECT_EQ(lobby.players.at(1).connectionInfo, "udp:1.2.3.4");
    // The player is already a member. Joining again answers with the lobby as it stands and adds
    // nobody, so the two calls in a row can be compared.
    EXPECT_EQ(Text(lobbies.JoinById(other, lobby.id, 0)),
              Text(embedded_->lobbies().JoinById(other, lobby.id, now_)));
    lobbies.Heartbeat(host, lobby.id, 0);
    // The player leaves, so that the join by code that follows is a real one and brings the count
    // back to 2.
    lobbies.RemovePlayer(other, lobby.id, otherId, 0);
    lobby = lobbies.JoinByCode(other, lobby.lobbyCode, 0);
    EXPECT_EQ(lobby.players.size(), 2u);
    UpdateLobbyOptions update;
    // The update names only "mode". "secret" is not mentioned and must keep its value, which shows
    // that the data is merged and not replaced.
    update.data["mode"] = {DataVisibility::Public, "tag", DataIndex::StringIndex1};
    update.isLocked = true;
    lobby = lobbies.Update(host, lobby.id, update, 0);
    EXPECT_TRUE(lobby.isLocked);
    EXPECT_EQ(lobby.data.at("mode").value, "tag");
    EXPECT_EQ(lobby.data.at("secret").value, "member-only");

    lobbies.Delete(host, lobby.id, 0);
    // The lobby was joined by this same id earlier, so the exception shows that the deletion took
    // effect.
    EXPECT_THROW(lobbies.JoinById(other, lobby.id, 0), LobbyServiceException);
}

// Checks that binary fields cross HTTP unchanged, first with a real allocation and then with bytes
// chosen to be hard on the codec.
TEST_F(HttpServerTest, RelayAllocationKeysAndConnectionDataArriveIntact) {
    std::string host = remote_->accounts().CreateGuest(0).sessionToken;
    std::string client = remote_->accounts().CreateGuest(0).sessionToken;
    Allocation allocation = remote_->relay().Create(host, 4, "127.0.0.1", 7777, 0);
    EXPECT_FALSE(allocation.key.empty());
    std::string joinCode = remote_->relay().GetJoinCode(host, allocation.allocationId, 0);
    JoinAllocation joined = remote_->relay().Join(client, joinCode, 0);
    // The joining side must receive exactly the bytes that the host was given at creation.
    EXPECT_EQ(joined.hostConnectionData, allocation.connectionData);
    // The embedded back end answers the same bytes for the same join.
    EXPECT_EQ(embedded_->relay().Join(client, joinCode, now_).hostConnectionData, joined.hostConnectionData);

    // Every byte value survives the codec.
    Allocation bytes;
    // Values 0 to 255 in order. Zero bytes and those above 127 are the ones that suffer when bytes
    // are handled as text.
    for (int i = 0; i < 256; ++i) bytes.key.push_back(uint8_t(i));
    // Leading zeros would vanish if the field were ever read as a number or as a C string.
    bytes.connectionData = {0, 0, 255};
    Allocation decoded = remote::Decode<Allocation>(remote::Encode(bytes));
    EXPECT_EQ(decoded.key, bytes.key);
    EXPECT_EQ(decoded.connectionData, bytes.connectionData);
}

TEST_F(HttpServerTest, CloudItemsRoundTrip) {
    std::string token = remote_->accounts().CreateGuest(0).sessionToken;
    // One value is itself JSON with quotes and a non-ASCII letter, and must travel as a plain
    // string. The empty value must come back as an entry and not be dropped.
    std::map<std::string, std::string> items = {{"profile", R"({"level": 3, "name": "Zoë"})"}, {"empty", ""}};
    remote_->cloudSaves().Save(token, items, 0);
    EXPECT_EQ(remote_->cloudSaves().LoadAll(token), items);
}

// A back end whose every operation throws the exception it is given.
class ThrowingBackend : public ServicesBackend,
                        backend::AccountOperations,
                        backend::LobbyOperations,
                        backend::RelayOperations,
                        backend::CloudSaveOperations {
public:
    // Set by the test between requests, while the server is not using it. It must throw: if it
    // returns, Fail aborts the process, and if it is empty the call throws std::bad_function_call.
    std::function<void()> fail;

    // Returns normally, so that a server can be put on this back end whatever fail holds.
    void Open() override {}
    // One object plays all four services. The operation interfaces are private bases, so outside
    // code reaches them only through these accessors.
    backend::AccountOperations& accounts() override { return *this; }
    backend::LobbyOperations& lobbies() override { return *this; }
    backend::RelayOperations& relay() override { return *this; }
    backend::CloudSaveOperations& cloudSaves() override { return *this; }

private:
    // Because it never returns, the overrides below need no return statement for their various
    // result types. The abort keeps that promise should fail come back.
    [[noreturn]] void Fail() {
        fail();
        std::abort();
    }
    backend::SignInRecord CreateGuest(double) override { Fail(); }
    backend::SignInRecord ResumeSession(const std::string&) override { Fail(); }
    backend::SignInRecord SignUp(const std::string&, const std::string&, double) override { Fail(); }
    backend::SignInRecord SignIn(const std::string&, const std::string&, double) override { Fail(); }
    backend::SignInRecord SignInWithAccessCode(std::string_view, const std::string&, double) override {
        Fail();
    }
    std::vector<LinkedIdentity> LinkWithAccessCode(const std::string&, std::string_view, const std::string&,
                                                   double) override {
        Fail();
    }
    void DeleteAccount(const std::string&) override { Fail(); }
    void EndSession(const std::string&) override { Fail(); }
    std::string GetPlayerName(const std::string&, bool) override { Fail(); }
    std::string UpdatePlayerName(const std::string&, const std::string&) override { Fail(); }
    // Create exists for lobbies and for relay allocations; the parameter lists differ, so each
    // overrides the one in its own base.
    Lobby Create(const std::string&, const std::string&, int, const CreateLobbyOptions&, double) override {
        Fail();
    }
    Lobby JoinByCode(const std::string&, const std::string&, double) override { Fail(); }
    Lobby JoinById(const std::string&, const std::string&, double) override { Fail(); }
    Lobby QuickJoin(const std::string&, const std::vector<QueryFilter>&, double) override { Fail(); }
    std::vector<Lobby> Query(const std::string&, const QueryLobbiesOptions&, double) override { Fail(); }
    Lobby Update(const std::string&, const std::string&, const UpdateLobbyOptions&, double) override {
        Fail();
    }
    Lobby UpdatePlayer(const std::string&, const std::string&, const std::string&, const UpdatePlayerOptions&,
                       double) override {
        Fail();
    }
    void Heartbeat(const std::string&, const std::string&, double) override { Fail(); }
    void RemovePlayer(const std::string&, const std::string&, const std::string&, double) override { Fail(); }
    void Delete(const std::string&, const std::string&, double) override { Fail(); }
    Allocation Create(const std::string&, int, const std::string&, uint16_t, double) override { Fail(); }
    std::string GetJoinCode(const std::string&, const std::string&, double) override { Fail(); }
    JoinAllocation Join(const std::string&, const std::string&, double) override { Fail(); }
    std::map<std::string, std::string> LoadAll(const std::string&) override { Fail(); }
    void Save(const std::string&, const std::map<std::string, std::string>&, double) override { Fail(); }
};

// Each exception is thrown behind the server, and must reach the caller of the remote back end as
// the same type with the same code and message. The HTTP status is looked at separately.
TEST_F(HttpServerTest, RefusalsKeepTheirTypeCodeAndMessageAndHttpStatus) {
    auto throwing = std::make_shared<ThrowingBackend>();
    // The test keeps its own pointer to the back end, so it can change fail while the server runs.
    Serve(throwing);
    struct Case {
        std::function<void()> fail;
        int status;
    };
    // The status alone cannot tell a client what to throw: 401 stands here for an authentication,
    // a lobby and a cloud save refusal. The type and the code must therefore travel in the body.
    const Case cases[] = {
        {[] { throw AuthenticationException(AuthenticationErrorCode::InvalidSessionToken, "auth 1"); }, 401},
        {[] { throw AuthenticationException(AuthenticationErrorCode::BannedUser, "auth 2"); }, 403},
        {[] { throw AuthenticationException(AuthenticationErrorCode::UsernameTaken, "auth 3"); }, 409},
        {[] { throw AuthenticationException(AuthenticationErrorCode::InvalidParameters, "auth 4"); }, 400},
        {[] { throw AuthenticationException(AuthenticationErrorCode::TooManyAttempts, "auth 5"); }, 429},
        {[] { throw LobbyServiceException(LobbyExceptionReason::Unauthorized, "lobby 1"); }, 401},
        {[] { throw LobbyServiceException(LobbyExceptionReason::Forbidden, "lobby 2"); }, 403},
        {[] { throw LobbyServiceException(LobbyExceptionReason::LobbyNotFound, "lobby 3"); }, 404},
        {[] { throw LobbyServiceException(LobbyExceptionReason::LobbyFull, "lobby 4"); }, 409},
        {[] { throw LobbyServiceException(LobbyExceptionReason::BadRequest, "lobby 5"); }, 400},
        {[] { throw RelayServiceException(RelayExceptionReason::JoinCodeNotFound, "relay 1"); }, 404},
        {[] { throw RelayServiceException(RelayExceptionReason::Forbidden, "relay 2"); }, 403},
        {[] { throw CloudSaveException(CloudSaveErrorCode::InvalidArgument, "cloud 1"); }, 400},
        {[] { throw CloudSaveException(CloudSaveErrorCode::Unauthorized, "cloud 2"); }, 401},
        {[] { throw RequestFailedException(int(CommonErrorCode::InvalidRequest), "request 1"); }, 400},
    };
    for (const Case& c : cases) {
        throwing->fail = c.fail;
        // The same function is also run locally, which gives the exception to compare with, so the
        // table need not repeat its code and message.
        std::exception_ptr expected;
        try {
            c.fail();
        } catch (...) {
            expected = std::current_exception();
        }
        // Rethrows it to get at it as the common base RequestFailedException; typeid on the
        // reference still yields the derived type.
        auto& original = [&]() -> const RequestFailedException& {
            try {
                std::rethrow_exception(expected);
            } catch (const RequestFailedException& error) {
                return error;
            }
        }();
        try {
            // A lobby call is used for every case, even for relay and cloud save exceptions: the
            // type thrown must follow from the answer and not from the operation called.
            remote_->lobbies().Heartbeat("token", "lobby", 0);
            ADD_FAILURE() << original.what() << ": nothing thrown";
        } catch (const RequestFailedException& error) {
            // The catch clause would accept any derived type, so the exact type is compared here.
            EXPECT_EQ(typeid(error), typeid(original)) << original.what();
            EXPECT_EQ(error.errorCode(), original.errorCode()) << original.what();
            EXPECT_EQ(error.message(), original.message());
        }
        // The exception from the remote back end does not show the HTTP status, so the request is
        // made again by hand with the same fail in place.
        auto answer = Post(remote::routes::LobbyHeartbeat, R"({"lobbyId": "x"})", "token");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status) << original.what();
    }

    // A failing back end is "unavailable" to the client; the detail stays in the server's log.
    throwing->fail = [] { throw BackendUnavailable("disk full at /srv/db"); };
    try {
        remote_->cloudSaves().LoadAll("token");
        ADD_FAILURE() << "nothing thrown";
    } catch (const BackendUnavailable& error) {
        // The client may learn that the services failed, but not why: the path and the cause must
        // not appear in its message.
        EXPECT_EQ(std::string(error.what()).find("disk full"), std::string::npos);
    }
    auto answer = Post(remote::routes::LoadCloudItems, "{}", "token");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    // The raw body carries a fixed sentence in place of the exception's own text.
    EXPECT_NE(answer->body.find("The services are unavailable."), std::string::npos);
    EXPECT_TRUE(capture_.Contains("disk full at /srv/db"));
}

TEST_F(HttpServerTest, RequestsItCannotServeAreRefusedWithClearMessages) {
    server::HttpServerOptions options;
    // Small enough for the last case, whose value alone has 5000 characters, and large enough for
    // the other bodies.
    options.maxBodyBytes = 4096;
    Serve(embedded_, options);
    // Taken after Serve, so it also shows that ordinary requests pass under the small limit.
    std::string token = remote_->accounts().CreateGuest(0).sessionToken;
    struct Case {
        std::string path, body, token;
        int status;
        // A part of the expected body. The body is JSON, so quotes inside a message are escaped
        // there, and the table spells them as a backslash and a quote.
        const char* message;
    };
    // The cases run from broken syntax through wrong types to unknown routes and size. For
    // maxPlayers, 1e99 is a number but not written as an integer, while 99999999999 is an integer
    // that does not fit in 32 bits. The 401 names the lobby service, from which a client can
    // choose the exception type.
    const Case cases[] = {
        {remote::routes::LobbyHeartbeat, "{\"lobbyId\": ", token, 400, "not valid JSON"},
        {remote::routes::LobbyHeartbeat, "[1, 2]", token, 400, "must be a JSON object"},
        {remote::routes::LobbyHeartbeat, R"({"lobbyId": 5})", token, 400, "\\\"lobbyId\\\" must be a string"},
        {remote::routes::CreateLobby, R"({"name": "x", "maxPlayers": 1e99, "isPrivate": false, "data": {}})",
         token, 400, "\\\"maxPlayers\\\" must be an integer"},
        {remote::routes::CreateLobby,
         R"({"name": "x", "maxPlayers": 99999999999, "isPrivate": false, "data": {}})", token, 400,
         "\\\"maxPlayers\\\" is out of range"},
        {remote::routes::QueryLobbies,
         R"({"count": 5, "filters": [], "order": [{"ascending": true, "field": "x"}]})", token, 400,
         "\\\"field\\\" has an unknown value"},
        {remote::routes::SaveCloudItems, R"({"items": {"a": 1}})", token, 400,
         "\\\"items\\\" must be a string"},
        {remote::routes::GetJoinCode, "{}", token, 400, "\\\"allocationId\\\" is missing"},
        {remote::routes::LobbyHeartbeat, R"({"lobbyId": "x"})", "", 401, "\"service\":\"lobby\""},
        {"/v1/lobbies/teleport", "{}", token, 404, "no such route"},
        {"/admin", "{}", token, 404, "no such route"},
        {remote::routes::SaveCloudItems, R"({"items": {"a": ")" + std::string(5000, 'x') + "\"}}", token, 413,
         "too large"},
    };
    for (const Case& c : cases) {
        auto answer = Post(c.path, c.body, c.token);
        ASSERT_TRUE(answer) << c.path;
        // The body is cut to 80 characters to keep the 5000-character one out of the failure text.
        EXPECT_EQ(answer->status, c.status) << c.path << " " << c.body.substr(0, 80);
        EXPECT_NE(answer->body.find(c.message), std::string::npos) << answer->body;
    }

    // A header of another form is refused, not read as a token.
    httplib::Client client(server_->Url());
    // Post can only send the Bearer form, so this request is built by hand. The token is a valid
    // one, which leaves the scheme as the sole reason for the refusal.
    auto answer = client.Post(remote::routes::LobbyHeartbeat, {{"Authorization", "Basic " + token}},
                              R"({"lobbyId": "x"})", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401);
    EXPECT_NE(answer->body.find("Bearer"), std::string::npos);

    // One log line per failed request, never with the token.
    EXPECT_TRUE(capture_.Contains("/v1/lobbies/teleport answered 404"));
    // Looks at everything captured, not just at the lines about failures.
    for (const auto& entry : capture_.Entries())
        EXPECT_EQ(entry.text.find(token), std::string::npos) << entry.text;
}

// Goes through the public Services class, where an application selects the remote back end by
// naming a server.
TEST_F(HttpServerTest, ServicesNamingAServicesServerRunOnIt) {
    // The client application gets its own directory, apart from the server's database file.
    engine::App app(engine::AppOptions{.name = "client", .dataDir = dir_.path() + "/client"});
    services::Services client(app, {.servicesServer = server_->Url()});
    // Shows that the option was obeyed; with an embedded back end the rest could pass without any
    // HTTP.
    ASSERT_NE(dynamic_cast<RemoteBackend*>(client.backend().get()), nullptr);
    auto signIn = client.Authentication().SignInAnonymously();
    // The lobby is created under the session this yields, so the sign-in has to finish first.
    servicestest::WaitFor(app, signIn);
    signIn.Result();
    // The lobby it creates is in the server's database.
    auto create = client.Lobby().CreateLobby("over http", 4);
    servicestest::WaitFor(app, create);
    // Joins directly on the server's back end with the code the client received. A lobby kept
    // anywhere but in that database would not be found.
    std::string guest = embedded_->accounts().CreateGuest(now_).sessionToken;
    EXPECT_EQ(embedded_->lobbies().JoinByCode(guest, create.Result().lobbyCode, now_).name, "over http");
}

TEST(BackendJsonTest, TruncatedOrMistypedBodiesThrowBadJsonOnly) {
    Lobby lobby;
    lobby.id = "id";
    // One player and one data entry put nested arrays and objects into the text, and the joined
    // time has a fraction.
    lobby.players = {{"p1", "a", "c", 1.5}};
    lobby.data["k"] = {DataVisibility::Member, "v", DataIndex::StringIndex1};
    std::string text = remote::Encode(lobby);
    // The uncut text must decode first, or the failures below would prove nothing.
    EXPECT_EQ(remote::Encode(remote::Decode<Lobby>(text)), text);
    // Tries each proper prefix, from the empty string up to the text without its last character.
    // None is a complete object, and an exception of another type fails the test too.
    for (size_t length = 0; length < text.size(); ++length)
        EXPECT_THROW(remote::Decode<Lobby>(text.substr(0, length)), remote::BadJson)
            << text.substr(0, length);
    // Each value replaced by one of another type.
    for (const char* wrong : {R"("id":1)", R"("players":{})", R"("joined":"1")", R"("visibility":"secret")",
                              R"("isLocked":0)", R"("data":[])"}) {
        // Takes the key with its quotes and colon from the replacement, so "id":1 gives "id": and
        // cannot match inside "hostId":.
        std::string key = std::string(wrong).substr(0, std::string(wrong).find(':') + 1);
        std::string mistyped = text;
        size_t at = mistyped.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // A simple value ends before the next comma or closing brace, and that character stays in
        // the text.
        size_t end = mistyped.find_first_of(",}", at);
        // Arrays and objects hold commas of their own, so here the end lies just past the first
        // closing bracket of the same kind: "players":[{...}] is taken up to its ].
        if (mistyped[at + key.size()] == '[' || mistyped[at + key.size()] == '{')
            end = mistyped.find(mistyped[at + key.size()] == '[' ? ']' : '}', at) + 1;
        // The replacement contains the key as well, so the cut begins at the key and not at the
        // value.
        mistyped.replace(at, end - at, wrong);
        EXPECT_THROW(remote::Decode<Lobby>(mistyped), remote::BadJson) << mistyped;
    }
}

TEST(RemoteBackendTest, AServerThatIsNotRunningIsUnavailable) {
    testsupport::TempDir dir;
    engine::Log log;
    engine::LogCapture capture(log);
    std::string url;
    {
        // Started only to obtain an address that really was served; when the block ends the server
        // is gone and nothing answers there.
        server::ServicesHttpServer server(
            std::make_shared<EmbeddedBackend>(dir.path() + "/services.db"), [] { return 0.0; }, {}, log);
        ASSERT_TRUE(server.Start());
        url = server.Url();
    }
    RemoteBackend remote({url, 2});
    // Building the remote back end did not fail, so the lack of a server is reported by the calls.
    EXPECT_THROW(remote.Open(), BackendUnavailable);
    EXPECT_THROW(remote.accounts().CreateGuest(0), BackendUnavailable);
    EXPECT_THROW(remote.lobbies().Heartbeat("secret-token", "x", 0), BackendUnavailable);
}

}  // namespace
