// Cost of one host frame on a map with 30 characters moving: the host's own character on its
// controller, 29 clients' characters followed through their network transforms and animators, every
// animator running, the host relaying the clients' transform and animator state. Only the host's
// frame is timed; the clients' frames and the in-memory network run outside the timing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/match/MatchContent.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Joystick.h"
#include "game/match/PlayerDataHandler.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkObject.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

constexpr int kCharacters = 30;

struct PlayerCopy {
    engine::Ref<net::NetworkObject> object;
    engine::Vector3 last;
    double travelled = 0;
};

PlayerManager* OwnCharacter(engine::App& app) {
    return In(app, [] { return PlayerManager::Local().Get(); });
}

void BM_HostFrameWith30MovingCharacters(benchmark::State& state) {
    MatchWorld world;
    for (int i = 0; i < kCharacters; ++i) world.AddPeer(i == 0 ? "host" : "c" + std::to_string(i));
    world.StartSession(kCharacters - 1, kCharacters);
    engine::App& host = world.host();
    In(host, [] { NetworkGameManager::Instance()->LoadScene(content::kMapScene); });
    world.StepUntil([&] { return MatchWorld::Manager(host)->allClientsLoadedScene; });
    world.StepFor(0.1f);

    // Six rows of five, 3 m apart.
    for (int i = 0; i < kCharacters; ++i) {
        const uint64_t owner = MatchWorld::ClientId(world.peer(size_t(i)));
        const engine::Vector3 spot(-6.0f + 3.0f * float(i % 5), 0.1f, -9.0f + 3.0f * float(i / 5));
        In(host, [&] {
            (void)NetworkGameManager::Instance()->SpawnClient(owner, spot, engine::Quaternion::identity(),
                                                              true, false);
        });
    }
    world.StepUntil([&] {
        for (engine::App* app : world.peers)
            if (!OwnCharacter(*app)) return false;
        return true;
    });
    world.StepFor(0.1f);
    // Each player walks on the keyboard path of the stick.
    for (engine::App* app : world.peers) {
        In(*app, [&] {
            PlayerManager* own = PlayerManager::Local().Get();
            own->EnableLocalPlayer();
            auto& stick = app->CreateGameObject("Stick").AddComponent<engine::Joystick>();
            stick.useArrowKeys = true;
            own->controller->joystick = engine::Ref<engine::Joystick>(stick);
        });
    }

    // Forward and back, a second each way, so that everybody keeps moving on the field.
    int frame = 0;
    auto steer = [&] {
        const bool forward = (frame / 50) % 2 == 0;
        for (engine::App* app : world.peers) {
            app->input().SetKey(engine::KeyCode::W, forward);
            app->input().SetKey(engine::KeyCode::S, !forward);
        }
        ++frame;
    };
    auto stepClients = [&] {
        world.network.Advance(MatchWorld::kFrame);
        for (size_t i = 1; i < world.peers.size(); ++i) world.peers[i]->Step(MatchWorld::kFrame);
    };
    for (int i = 0; i < 100; ++i) {
        steer();
        stepClients();
        host.Step(MatchWorld::kFrame);
    }
    // How far the host sees the clients' characters travel: the frames do move them.
    std::vector<PlayerCopy> copies;
    In(host, [&] {
        for (size_t i = 1; i < world.peers.size(); ++i) {
            PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
            net::NetworkObject* object = roster->GetPlayerObject(MatchWorld::ClientId(*world.peers[i]));
            copies.push_back({engine::Ref<net::NetworkObject>(*object), object->transform().position(), 0});
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        steer();
        stepClients();
        for (PlayerCopy& copy : copies) {
            const engine::Vector3 now = copy.object->transform().position();
            copy.travelled += engine::Vector3::Distance(now, copy.last);
            copy.last = now;
        }
        state.ResumeTiming();
        host.Step(MatchWorld::kFrame);
    }
    double travelled = 0;
    for (const PlayerCopy& copy : copies) travelled += copy.travelled;
    state.counters["hostSeesMetresPerCharacterSecond"] =
        travelled / double(copies.size()) / (double(state.iterations()) * MatchWorld::kFrame);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostFrameWith30MovingCharacters)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
