#pragma once

// The online services for a MatchWorld: one embedded back end in the world's folder that every peer
// signs in to, and a wait for service tasks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Task.h"
#include "game/match/NetworkGameManager.h"
#include "services/Services.h"
#include "services/embedded/EmbeddedBackend.h"
#include "tests/match/MatchWorld.h"

namespace matchtest {

// Steps the world until the task is done (its work runs on other threads) and returns its result.
template <class T>
T Await(MatchWorld& world, engine::Task<T> task) {
    EXPECT_TRUE(StepUntilDone(world, [&] { return task.IsDone(); }));
    return task.Result();
}

// One embedded back end in the world's folder, for every peer to sign in to.
inline std::shared_ptr<services::embedded::EmbeddedBackend> MakeBackend(MatchWorld& world) {
    return std::make_shared<services::embedded::EmbeddedBackend>(
        services::embedded::EmbeddedBackend::DatabasePath(world.apps.root()));
}

// Installs the services on the peer over `backend`, starts them and signs the peer in as a new
// guest; returns the sign-in id, which becomes the one the peer sends in its roster record.
inline std::string SignIn(MatchWorld& world, engine::App& app,
                          const std::shared_ptr<services::embedded::EmbeddedBackend>& backend) {
    return In(app, [&] {
        services::Services& s =
            services::Services::Install(app, services::ServicesOptions{.backend = backend});
        Await(world, s.Core().Initialize());
        Await(world, s.Authentication().SignInAnonymously());
        return NetworkGameManager::localPlayerAuthId() = s.Authentication().PlayerId();
    });
}

// A back end with every peer of the world signed in to it.
inline std::shared_ptr<services::embedded::EmbeddedBackend> SignInEveryPeer(MatchWorld& world) {
    auto backend = MakeBackend(world);
    for (engine::App* app : world.peers) SignIn(world, *app, backend);
    return backend;
}

}  // namespace matchtest
