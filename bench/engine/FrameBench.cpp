// Cost of one App frame against its anchor, a plain loop of the same virtual calls.
//
// BM_PlainVirtualLoop calls a virtual Update on 1,000 separately allocated objects: the least a frame
// of 1,000 behaviours can cost. BM_AppFrame runs App::Step over 1,000 behaviours that override only
// Update, with the same body. After the run the program prints the ratio of the two.
// BM_FrameWithBehavioursAndCoroutines adds 200 coroutines waiting for the next frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kBehaviours = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// The work of one Update call, shared by the anchor and the behaviours.
inline void Turn(float& angle, float step) {
    angle += step;
    if (angle > 360.0f) angle -= 360.0f;
}

struct Turner {
    virtual ~Turner() = default;
    virtual void Update() = 0;
};

struct PlainTurner final : Turner {
    void Update() override { Turn(angle, step); }
    float angle = 0;
    float step = 1.5f;
};

class TurnerBehaviour : public engine::Behaviour {
public:
    void Update() override { Turn(angle, step); }
    float angle = 0;
    float step = 1.5f;
};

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

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Turner>> turners;
    for (int i = 0; i < kBehaviours; ++i) turners.push_back(std::make_unique<PlainTurner>());
    for (auto _ : state) {
        for (auto& turner : turners) turner->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

// Times App::Step on an App that `populate` filled, after one frame that runs every Start.
template <class Populate>
void MeasureFrames(benchmark::State& state, Populate&& populate) {
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "bench", .dataDir = dir.path()}};
    engine::App::Scope scope(app);
    populate(app);
    app.Step(kFrame);
    for (auto _ : state) app.Step(kFrame);
    state.SetItemsProcessed(state.iterations());
}

void BM_AppFrame(benchmark::State& state) {
    MeasureFrames(state, [](engine::App& app) {
        for (int i = 0; i < kBehaviours; ++i) app.CreateGameObject("turner").AddComponent<TurnerBehaviour>();
    });
}
BENCHMARK(BM_AppFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameWithBehavioursAndCoroutines(benchmark::State& state) {
    int ticks = 0;
    MeasureFrames(state, [&](engine::App& app) {
        for (int i = 0; i < kBehaviours; ++i) {
            auto& spinner = app.CreateGameObject("spinner").AddComponent<Spinner>();
            if (i < 200) spinner.StartCoroutine(Ticker(ticks));
        }
    });
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_FrameWithBehavioursAndCoroutines)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's time per iteration for the ratio: the median when the
// run has repetitions, otherwise the single run's.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                singles[name] = run.GetAdjustedRealTime();
        }
    }
    double Time(const std::string& name) const {
        if (auto it = medians.find(name); it != medians.end()) return it->second;
        auto it = singles.find(name);
        return it == singles.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> singles;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double anchor = reporter.Time("BM_PlainVirtualLoop");
    const double frame = reporter.Time("BM_AppFrame");
    if (anchor > 0 && frame > 0)
        std::printf("App frame of %d behaviours / plain loop of %d virtual calls: %.2fx\n", kBehaviours,
                    kBehaviours, frame / anchor);
    return 0;
}
