#pragma once

// Peers of a MatchWorld signed in to one embedded back end, driving the online-play screen of
// their "Menu".

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "game/app/ui/Toast.h"
#include "game/matchmaking/LobbyRelayManager.h"
#include "services/Services.h"
#include "tests/match/MatchWorld.h"
#include "tests/match/OnlineServices.h"

namespace matchmakingtest {

using matchtest::In;
using matchtest::MatchWorld;

struct OnlineWorld {
    explicit OnlineWorld(int peers, bool overUdp = false) {
        world.overUdp = overUdp;
        for (int i = 0; i < peers; ++i) world.AddPeer(i == 0 ? "Host" : "Client" + std::to_string(i));
        backend = matchtest::SignInEveryPeer(world);
    }

    static LobbyRelayManager& Screen(engine::App& app) {
        return *In(app, [] { return LobbyRelayManager::Instance().Get(); });
    }
    static std::string Notice(engine::App& app) {
        return In(app, [] { return Toast::currentText(); });
    }
    static services::Services& Services(engine::App& app) { return *services::Services::Find(app); }

    // Runs a task of the screen on `app` and steps until it has finished.
    template <class F>
    void Run(engine::App& app, F&& start) {
        engine::Task<void> task = In(app, [&] { return start(Screen(app)); });
        EXPECT_TRUE(matchtest::StepUntilDone(world, [&] { return task.IsDone(); }));
    }

    // The host creates a lobby through its screen; the lobby the match manager now holds. The screen
    // goes with "Menu" once the lobby scene loads; its name field's text at creation is kept here.
    services::Lobby CreateLobby(const std::string& name = "Friday games", int maxPlayers = 6,
                                bool isPrivate = false, size_t creator = 0) {
        engine::App& host = world.peer(creator);
        Run(host, [&](LobbyRelayManager& screen) {
            screen.lobbyNameField->SetText(name);
            screen.maxPlayersSlider->SetMaxValue(30);
            screen.maxPlayersSlider->SetValue(float(maxPlayers));
            screen.isPrivate = isPrivate;
            screen.onLobbyCreated.Add([this, &screen](const services::Lobby&) {
                nameFieldAtCreation = screen.lobbyNameField->text();
            });
            return screen.CreateLobby();
        });
        NetworkGameManager* game = MatchWorld::Manager(host);
        EXPECT_TRUE(game && game->currentLobby) << "the created lobby is the session's";
        return game && game->currentLobby ? *game->currentLobby : services::Lobby{};
    }

    // Steps until host and client `i` both hold `count` players in their rosters.
    bool RostersHold(size_t i, int count) {
        return matchtest::StepUntilDone(world, [&] {
            return MatchWorld::RosterCount(world.host()) == count &&
                   MatchWorld::RosterCount(world.peer(i)) == count;
        });
    }

    // The lobby as the service has it now.
    services::Lobby LobbyNow(const std::string& id) {
        engine::App& host = world.host();
        return matchtest::Await(world, In(host, [&] { return Services(host).Lobby().JoinLobbyById(id); }));
    }

    MatchWorld world;
    std::string nameFieldAtCreation;
    std::shared_ptr<services::embedded::EmbeddedBackend> backend;
};

}  // namespace matchmakingtest
