#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/App.h"
#include "engine/web/WebRequest.h"
#include "tests/matchmaking/LocalHttpServer.h"
#include "tests/support/AppWorld.h"

namespace {

using matchmakingtest::LocalHttpServer;

// Steps the App until the request has its answer (bounded: about ten seconds of real time).
engine::WebResponse AwaitResponse(engine::App& app, engine::Task<engine::WebResponse> task) {
    for (int i = 0; i < 5000 && !task.IsDone(); ++i) {
        app.Step(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(task.IsDone());
    return task.IsDone() ? task.Result() : engine::WebResponse{};
}

TEST(WebRequest, PostSendsTheEncodedFormAndReportsStatusAndText) {
    testsupport::AppWorld world;
    engine::App& app = world.Add("client");
    LocalHttpServer server;
    server.Respond(200, "accepted");
    const engine::WebResponse response = AwaitResponse(
        app, engine::web::PostForm(app, server.Url("/hook"), {{"content", "a b&c=d\n**x**"}, {"n", "1"}}));
    EXPECT_TRUE(response.success());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.text, "accepted");
    ASSERT_EQ(server.Requests().size(), 1u);
    const LocalHttpServer::Request request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/hook");
    EXPECT_EQ(request.body, "content=a%20b%26c%3Dd%0A%2A%2Ax%2A%2A&n=1");
}

TEST(WebRequest, ErrorStatusesAndUnreachableServersAreFailures) {
    testsupport::AppWorld world;
    engine::App& app = world.Add("client");
    LocalHttpServer server;
    for (int status : {404, 500, 503}) {
        server.Respond(status);
        const engine::WebResponse response = AwaitResponse(app, engine::web::Head(app, server.Url()));
        EXPECT_FALSE(response.success()) << status;
        EXPECT_FALSE(response.connectionError) << status;
        EXPECT_EQ(response.status, status);
    }
    server.Respond(204);
    EXPECT_TRUE(AwaitResponse(app, engine::web::Head(app, server.Url())).success());
    EXPECT_EQ(server.Requests().back().method, "HEAD");

    const engine::WebResponse refused =
        AwaitResponse(app, engine::web::Head(app, matchmakingtest::ClosedPortUrl()));
    EXPECT_TRUE(refused.connectionError);
    EXPECT_FALSE(refused.success());
    EXPECT_EQ(refused.error.find("127.0.0.1"), std::string::npos) << "the error text never holds the address";

    for (const char* notWeb : {"file:///etc/passwd", "ftp://127.0.0.1/", "-o /tmp/x http://a/"}) {
        const auto task = engine::web::Head(app, notWeb);
        ASSERT_TRUE(task.IsDone()) << notWeb;
        EXPECT_TRUE(task.Result().connectionError) << notWeb;
    }
}

TEST(WebRequest, ATimeoutEndsARequestTheServerNeverAnswers) {
    testsupport::AppWorld world;
    engine::App& app = world.Add("client");
    // A listener that accepts nothing: the connection waits in its backlog and no answer comes.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(silent, 4);
    socklen_t length = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    auto task = engine::web::PostForm(app, url, {{"content", "x"}}, 0.3);
    app.Step(0.02f);
    EXPECT_FALSE(task.IsDone()) << "the main thread goes on while the request waits";
    const engine::WebResponse response = AwaitResponse(app, std::move(task));
    EXPECT_TRUE(response.connectionError);
    ::close(silent);
}

TEST(WebRequest, RedactedAddressKeepsOnlySchemeAndHost) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://chat.example.com/api/webhooks/123/SECRETTOKEN", "https://chat.example.com/…"},
        {"https://user:pass@chat.example.com:8443/x?token=SECRET", "https://chat.example.com:8443/…"},
        {"http://127.0.0.1:5000", "http://127.0.0.1:5000"},
        {"not an address SECRET", "(address hidden)"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::web::RedactedAddress(c.url), c.shown) << c.url;
}

}  // namespace
