#pragma once

// A host and its clients, each a full App with the match content, over the in-memory network on a
// stepped clock. Peer 0 hosts.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/Content.h"
#include "content/match/MapKit.h"
#include "content/match/MatchContent.h"
#include "content/matchmaking/MatchmakingContent.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/render/Camera.h"
#include "game/app/GameLife.h"
#include "game/app/Utils.h"
#include "game/match/ConnectionManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/player/FPVCameraController.h"
#include "net/EnetTransport.h"
#include "net/MemoryTransport.h"
#include "net/NetworkManager.h"
#include "tests/support/AppWorld.h"

namespace matchtest {

// Runs `fn` with `app` current (per-App instances and slots are read through App::Current()).
template <class F>
auto In(engine::App& app, F&& fn) {
    engine::App::Scope scope(app);
    return fn();
}

class MatchWorld {
public:
    static constexpr float kFrame = 0.02f;

    MatchWorld() = default;
    MatchWorld(const MatchWorld&) = delete;
    MatchWorld& operator=(const MatchWorld&) = delete;

    // A new peer in "Menu" with its session objects; its sign-in id and name are derived from `name`.
    engine::App& AddPeer(const std::string& name) {
        engine::App& app = apps.Add(name);
        engine::App::Scope scope(app);
        if (!app.sceneManager().HasScene(Utils::MENU_SCENE))
            app.sceneManager().RegisterScene(Utils::MENU_SCENE, [](engine::App&) {});
        content::RegisterMatchContent(app);
        content::RegisterPlayerContent(app);
        content::RegisterAccountsContent(app);  // the lobby map choice on "Menu"
        content::RegisterMatchmakingContent(app);
        RegisterTestRoom(app);
        if (moreContent) moreContent(app);
        content::SessionTransportOf(app).make = [this, name](engine::App& a) {
            if (overUdp) {
                auto udp = std::make_unique<net::EnetTransport>(&a.log());
                udp->SetConnectionData(net::EnetConnectionData{"127.0.0.1", udpPort, "127.0.0.1"});
                return std::unique_ptr<net::Transport>(std::move(udp));
            }
            return std::unique_ptr<net::Transport>(
                std::make_unique<net::MemoryTransport>(network, "host", name, &a.log()));
        };
        NetworkGameManager::localPlayerName() = name;
        NetworkGameManager::localPlayerAuthId() = "auth-" + name;
        app.sceneManager().LoadScene(Utils::MENU_SCENE);
        app.Step(kFrame);  // builds "Menu"
        app.Step(kFrame);  // its components start
        peers.push_back(&app);
        return app;
    }

    engine::App& host() { return *peers.at(0); }
    engine::App& peer(size_t i) { return *peers.at(i); }

    void Step(float dt = kFrame) {
        network.Advance(dt);
        for (engine::App* app : peers) app->Step(dt);
        // Real sockets need real time for datagrams to cross.
        if (overUdp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void StepFor(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) Step();
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1500) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    // The host starts with the player limit and loads the lobby scene once its server runs.
    void StartHost(int maxPlayers = 4) {
        In(host(), [&] {
            ConnectionManager* connection = ConnectionManager::Instance().Get();
            connection->maxPlayers = maxPlayers;
            EXPECT_TRUE(connection->StartHost(true)) << "the host's start";
        });
    }
    void StartClient(size_t i) {
        In(peer(i), [&] { EXPECT_TRUE(ConnectionManager::Instance()->StartClient()) << peer(i).name(); });
    }
    // Host plus `clients` clients, all in the lobby holding the full roster.
    void StartSession(size_t clients, int maxPlayers = 4) {
        StartHost(maxPlayers);
        for (size_t i = 1; i <= clients; ++i) {
            StartClient(i);
            StepUntil(
                [&] { return RosterCount(peer(i)) == int(i) + 1 && RosterCount(host()) == int(i) + 1; });
        }
        StepUntil([&] {
            for (size_t i = 0; i <= clients; ++i)
                if (RosterCount(peer(i)) != int(clients) + 1 || Scene(peer(i)) != content::kLobbyScene)
                    return false;
            return true;
        });
    }

    // A scene of the session with nothing of the lobby's or a map's own flow: ground, a countdown
    // and the cameras a character needs, for tests of the character and the countdown alone.
    static constexpr const char* kTestRoom = "Test Room";
    static void RegisterTestRoom(engine::App& app) {
        app.sceneManager().RegisterScene(kTestRoom, [](engine::App& a) {
            content::map::Ground(a, engine::Vector3(30, 1, 30));
            content::map::Countdown(a);
            engine::GameObject& main = a.CreateGameObject("Main Camera");
            main.SetTag(engine::Camera::kMainCameraTag);
            auto& camera = main.AddComponent<engine::Camera>();
            engine::GameObject& fpv = a.CreateGameObject("FPV Camera");
            fpv.SetTag(Utils::FPV_CAMERA_TAG);
            auto& look = fpv.AddComponent<FPVCameraController>();
            look.mainCamera = engine::Ref<engine::Camera>(camera);
            look.SetEnabled(false);
        });
    }
    // Every peer of the session moves to the test room.
    void EnterTestRoom() {
        In(host(), [] { NetworkGameManager::Instance()->LoadScene(kTestRoom); });
        StepUntil([&] {
            for (engine::App* app : peers)
                if (Scene(*app) != kTestRoom) return false;
            return Manager(host())->allClientsLoadedScene;
        });
        Step();
        Step();
    }

    static PlayerDataHandler* Roster(engine::App& app) {
        return In(app, [] { return PlayerDataHandler::Instance().Get(); });
    }
    static NetworkGameManager* Manager(engine::App& app) {
        return In(app, [] { return NetworkGameManager::Instance().Get(); });
    }
    static net::NetworkManager* Net(engine::App& app) {
        return In(app, [] { return net::NetworkManager::Singleton(); });
    }
    static int RosterCount(engine::App& app) {
        PlayerDataHandler* roster = Roster(app);
        return roster && roster->IsSpawned() ? roster->GetAllPlayerCount() : 0;
    }
    static std::string Scene(engine::App& app) { return app.sceneManager().activeSceneName(); }
    static uint64_t ClientId(engine::App& app) {
        net::NetworkManager* nm = Net(app);
        return nm ? nm->LocalClientId() : 0;
    }
    static GameLife::Statics Error(engine::App& app) {
        return In(app, [] { return GameLife::statics(); });
    }

    // UDP on 127.0.0.1 instead of the in-memory network: the host binds `udpPort` (0: any free port,
    // then set it to the bound port before clients start).
    bool overUdp = false;
    uint16_t udpPort = 0;

    // Registers more content on every peer added afterwards (a mini-game's, say).
    std::function<void(engine::App&)> moreContent;

    // Member order: the network outlives every App's transport.
    net::MemoryNetwork network;
    testsupport::AppWorld apps;
    std::vector<engine::App*> peers;
};

// Steps until `done` holds while work finishes on other threads (service calls): each frame also
// waits a little real time, for at most about ten seconds.
inline bool StepUntilDone(MatchWorld& world, const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace matchtest
