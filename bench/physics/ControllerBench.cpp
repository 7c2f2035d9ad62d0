// Cost of one fixed step of an App whose level is built of 500 boxes and on which 30 character
// controllers walk in circles with gravity (each moves in FixedUpdate, then the world steps).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/physics/PhysicsAll.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine;

class CircleWalker : public Behaviour {
public:
    explicit CircleWalker(float phase) : phase(phase) {}
    void Awake() override { controller = GetComponent<CharacterController>(); }
    void FixedUpdate() override {
        const float dt = app().time().deltaTime;
        phase += 0.8f * dt;
        fall = controller->isGrounded() && fall <= 0 ? -0.5f : fall - 9.81f * dt;
        const Vector3 walk(std::cos(phase) * 4, fall, std::sin(phase) * 4);
        controller->Move(walk * dt);
    }
    CharacterController* controller = nullptr;
    float phase;
    float fall = 0;
};

void BuildLevel(App& app) {
    // 400 floor tiles of 2 x 2 m at heights that a controller steps over...
    for (int x = 0; x < 20; ++x)
        for (int z = 0; z < 20; ++z) {
            GameObject& tile = app.CreateGameObject("tile");
            const float height = 0.05f * float((x * 7 + z * 3) % 4);
            tile.transform().SetPosition({2.0f * float(x) - 20, height - 0.5f, 2.0f * float(z) - 20});
            tile.AddComponent<BoxCollider>().SetSize({2, 1, 2});
        }
    // ...and 100 pillars, crates and tilted slabs on them.
    for (int i = 0; i < 100; ++i) {
        GameObject& block = app.CreateGameObject("block");
        const float x = float((i * 37) % 40) - 20 + 0.5f;
        const float z = float((i * 53) % 40) - 20 + 0.5f;
        block.transform().SetPosition({x, 0.6f, z});
        block.transform().SetRotation(Quaternion::Euler(float(i % 3) * 10, float(i * 29 % 360), 0));
        block.AddComponent<BoxCollider>().SetSize({1 + float(i % 3) * 0.5f, 1.2f, 0.8f});
    }
}

void BM_ControllersOnBoxLevel(benchmark::State& state) {
    testsupport::TempDir dir;
    App app{AppOptions{.name = "bench", .dataDir = dir.path()}};
    App::Scope scope(app);
    app.time().maximumDeltaTime = 1;
    BuildLevel(app);
    for (int i = 0; i < 30; ++i) {
        GameObject& walker = app.CreateGameObject("walker");
        const float angle = float(i) * 0.21f;
        walker.transform().SetPosition(
            {std::cos(angle) * float(3 + i / 2), 0.5f, std::sin(angle) * float(3 + i / 2)});
        auto& cc = walker.AddComponent<CharacterController>();
        cc.SetCenter({0, 1, 0});
        walker.AddComponent<CircleWalker>(angle);
    }
    const float step = app.time().fixedDeltaTime;
    for (int i = 0; i < 50; ++i) app.Step(step);  // land everyone
    for (auto _ : state) app.Step(step);          // one fixed step per frame
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllersOnBoxLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
