#include <gtest/gtest.h>

#include <fstream>

#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Toggle.h"
#include "game/app/BuildConfiguration.h"
#include "game/matchmaking/LobbyHookSender.h"
#include "game/matchmaking/WebHookManager.h"
#include "tests/matchmaking/LocalHttpServer.h"
#include "tests/matchmaking/OnlineWorld.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TempDir.h"

namespace {

using matchmakingtest::LocalHttpServer;
using matchmakingtest::OnlineWorld;
using matchtest::In;

struct WebhookWorld {
    WebhookWorld() {
        engine::App& host = online.world.host();
        In(host, [&] {
            WebHookManager::Instance()->webhook_url = server.Url("/api/webhooks/42/SECRET-TOKEN");
            sender = host.FindObjectOfType<LobbyHookSender>();
        });
    }
    // The requests the server got after a lobby was created: it waits for one when a post is
    // expected, and gives one a quarter of a second of real time to arrive otherwise.
    std::vector<LocalHttpServer::Request> RequestsAfterCreate(bool expectPost, bool isPrivate = false) {
        online.CreateLobby("Pizza party", 12, isPrivate);
        if (expectPost) {
            matchtest::StepUntilDone(online.world, [&] { return !server.Requests().empty(); });
        } else {
            for (int i = 0; i < 50; ++i) {
                online.world.Step();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return server.Requests();
    }
    LocalHttpServer server;
    OnlineWorld online{1};
    LobbyHookSender* sender = nullptr;
};

TEST(LobbyWebhook, ACreatedPublicLobbyIsAnnouncedWithItsLobbyCode) {
    WebhookWorld hook;
    const std::vector<LocalHttpServer::Request> requests = hook.RequestsAfterCreate(true);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/webhooks/42/SECRET-TOKEN");
    engine::App& host = hook.online.world.host();
    const services::Lobby lobby = *matchtest::MatchWorld::Manager(host)->currentLobby;
    const std::string name = In(host, [] { return NetworkGameManager::localPlayerName(); });
    EXPECT_EQ(requests[0].body.rfind("content=", 0), 0u) << "a form with the single field content";
    EXPECT_EQ(matchmakingtest::FormValue(requests[0].body, "content"),
              "--------------\n**``" + name + "``** created **``Pizza party``** Lobby for **12 Players!**" +
                  "\n\n**Lobby Map:** *Classic Lobby*\n\n**Join Code:** *" + lobby.lobbyCode + "*" +
                  "\n\n**Version:** " + host.application().version +
                  "\n\n**Created from:** :computer: (Linux)\n--------------");
}

TEST(LobbyWebhook, PrivateLobbiesAndASwitchedOffToggleAreNotAnnounced) {
    {
        WebhookWorld hook;
        EXPECT_TRUE(hook.RequestsAfterCreate(false, true).empty()) << "a private lobby";
    }
    WebhookWorld hook;
    engine::App& host = hook.online.world.host();
    EXPECT_TRUE(hook.sender->lobbySendHookToggle->isOn()) << "a fresh installation announces";
    In(host, [&] { hook.sender->lobbySendHookToggle->SetIsOn(false); });
    EXPECT_EQ(host.prefs().GetInt(LobbyHookSender::LOBBY_SEND_HOOK_KEY, 1), 0);
    EXPECT_TRUE(hook.RequestsAfterCreate(false).empty()) << "the toggle is off";
}

TEST(LobbyWebhook, AFailedPostIsLoggedWithoutTheAddressSecret) {
    WebhookWorld hook;
    hook.server.Respond(401);
    engine::App& host = hook.online.world.host();
    engine::LogCapture log(host.log());
    bool reported = true;
    auto post = In(host, [&] {
        return WebHookManager::Instance()->SendWebHook("hello", [&](bool success) { reported = success; });
    });
    ASSERT_TRUE(matchtest::StepUntilDone(hook.online.world, [&] { return post.IsDone(); }));
    EXPECT_FALSE(reported);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "401"));
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.text.find("SECRET"), std::string::npos) << entry.text;
}

// The address carries the channel's token, so it comes from the deployment's configuration file.
TEST(LobbyWebhook, TheAddressComesFromTheBuildConfiguration) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/build.cfg";
    std::ofstream(path) << "webhook_url = https://chat.example.com/hooks/1/TOKEN\n"
                           "connectivity_probe_url = http://127.0.0.1:9/probe\n";
    BuildConfiguration config;
    std::string error;
    ASSERT_TRUE(BuildConfiguration::ReadFile(path, config, error)) << error;
    EXPECT_EQ(config.webhookUrl, "https://chat.example.com/hooks/1/TOKEN");
    EXPECT_EQ(config.connectivityProbeUrl, "http://127.0.0.1:9/probe");
    for (const char* bad : {"webhook_url = file:///etc/passwd\n", "connectivity_probe_url = a b\n"}) {
        std::ofstream(path) << bad;
        BuildConfiguration refused;
        EXPECT_FALSE(BuildConfiguration::ReadFile(path, refused, error)) << bad;
    }

    testsupport::AppWorld world;
    engine::App& app = world.Add("client");
    engine::App::Scope scope(app);
    BuildConfiguration::Current() = config;
    EXPECT_EQ(app.CreateGameObject("Hook").AddComponent<WebHookManager>().webhook_url, config.webhookUrl);
}

}  // namespace
