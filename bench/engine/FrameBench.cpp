// Cost of one frame of an App with 1,000 active behaviours and 200 running coroutines.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "tests/support/TempDir.h"

namespace {

class Spinner : public engine::Behaviour {
public:
    void Update() override {
        angle += 90.0f * app().time().deltaTime;
        if (angle > 360.0f) angle -= 360.0f;
    }
    float angle = 0;
};

engine::Coroutine Ticker(int& ticks) {
    for (;;) {
        co_await engine::NextFrame();
        ++ticks;
    }
}

void BM_FrameWithBehavioursAndCoroutines(benchmark::State& state) {
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "bench", .dataDir = dir.path()}};
    engine::App::Scope scope(app);
    int ticks = 0;
    for (int i = 0; i < 1000; ++i) {
        engine::GameObject& go = app.CreateGameObject("spinner");
        auto& spinner = go.AddComponent<Spinner>();
        if (i < 200) spinner.StartCoroutine(Ticker(ticks));
    }
    app.Step(1.0f / 60.0f);  // run every Start once
    for (auto _ : state) app.Step(1.0f / 60.0f);
    benchmark::DoNotOptimize(ticks);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithBehavioursAndCoroutines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
