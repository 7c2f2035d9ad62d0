#pragma once

// The online services for a MatchWorld: one embedded back end in the world's folder that every peer
// signs in to, and a wait for service tasks.

#include <gtest/gtest.h>

#include <memory>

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

// Installs the services on every peer over one embedded back end, starts them and signs each peer
// in as a guest; each peer's sign-in id becomes the one it sends in its roster record.
inline std::shared_ptr<services::embedded::EmbeddedBackend> SignInEveryPeer(MatchWorld& world) {
    auto backend = std::make_shared<services::embedded::EmbeddedBackend>(
        services::embedded::EmbeddedBackend::DatabasePath(world.apps.root()));
    for (engine::App* app : world.peers) {
        In(*app, [&] {
            services::Services& s =
                services::Services::Install(*app, services::ServicesOptions{.backend = backend});
            Await(world, s.Core().Initialize());
            Await(world, s.Authentication().SignInAnonymously());
            NetworkGameManager::localPlayerAuthId() = s.Authentication().PlayerId();
        });
    }
    return backend;
}

}  // namespace matchtest
