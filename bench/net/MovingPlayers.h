#pragma once

// A session whose clients each move their own player, for the host-frame benchmarks: the player
// template, the spawns, and one client's move and frame.
#include <cmath>
#include <functional>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"
#include "net/SpawnManager.h"
#include "tests/support/NetWorld.h"

namespace benchsupport {

inline constexpr float kTickFrame = 1.0f / 30.0f;  // one network tick per frame at the default 30 Hz

// A host and `clients` clients with the player template; `settings` adjusts each transport's.
inline testsupport::NetWorldOptions MovingPlayerOptions(
    size_t clients, testsupport::NetTransportKind transport,
    std::function<void(net::TransportSettings&)> settings = {}) {
    testsupport::NetWorldOptions o;
    o.clients = clients;
    o.dt = kTickFrame;
    o.transport = transport;
    o.setup = [](engine::App& app) {
        app.RegisterTemplate("Avatar", [](engine::GameObject& root) {
            root.AddComponent<net::NetworkObject>();
            root.AddComponent<net::NetworkTransform>();
        });
    };
    o.configure = [settings](net::NetworkManager& m) {
        m.AddNetworkPrefab("Avatar");
        net::TransportSettings s = m.transportSettings();
        if (settings) settings(s);
        m.SetTransportSettings(s);
    };
    return o;
}

// The host spawns one player per client, owned by it; returns their ids in client order.
inline std::vector<net::ObjectId> SpawnPlayers(testsupport::NetWorld& world) {
    std::vector<net::ObjectId> ids;
    world.In(0, [&] {
        for (size_t c = 1; c < world.size(); ++c) {
            auto* no = world.host().Instantiate("Avatar").GetComponent<net::NetworkObject>();
            (void)no->SpawnWithOwnership(c);
            ids.push_back(no->NetworkObjectId());
        }
    });
    return ids;
}

// Client `c` moves its player along a circle and runs a frame, in which it sends its new state.
inline void MoveAndStepClient(testsupport::NetWorld& world, size_t c, net::ObjectId player, int frame) {
    if (net::NetworkObject* o = world.manager(c).Spawning().Find(player)) {
        const float t = float(frame) * kTickFrame + float(c);
        o->transform().SetPositionAndRotation({std::sin(t) * 5, 0, std::cos(t) * 5},
                                              engine::Quaternion::Euler(0, t * 40, 0));
    }
    world.app(c).Step(kTickFrame);
}

}  // namespace benchsupport
