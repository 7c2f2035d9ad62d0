// Cost of a map's grass per frame: 10,000 painted points over a 100 x 100 field (up to 40,000 blades
// at the default four blades a point, 280,000 triangles), drawn offscreen at 640 x 360 (EGL; Mesa's
// software rasteriser on a machine without a GPU). "Cull" walks the culling tree for a camera that
// turns a little every frame (the visibility refresh and the index upload) and dispatches the
// kernel; "CullAndDraw" also draws the frame, waiting for the GL to finish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <random>

#include "content/grass/GrassShaders.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/gl/GlGpuDevice.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/OffscreenContext.h"
#include "game/grass/GrassComputeScript.h"
#include "game/settings/LocalPreferences.h"
#include "tests/support/TempDir.h"

namespace {

// Measures grass culling, with and without drawing, on a scene that each benchmark builds afresh
// through GrassScene. Create must return true before the scene is used; each iteration then turns
// the camera, steps the App so the grass sees the new view, and in the second benchmark renders
// that view. glFinish closes each iteration, so GL work is charged to the frame that issued it.
constexpr int kWidth = 640, kHeight = 360;
constexpr int kPoints = 10'000;

// Members are destroyed in reverse order, so the context outlives the renderer and the directory
// outlives the App.
struct GrassScene {
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "grass-bench", .dataDir = dir.path()}};
    engine::App::Scope scope{app};
    engine::gl::OffscreenContext context;
    std::unique_ptr<engine::gl::GlRenderer> renderer;
    engine::Camera* camera = nullptr;
    GrassComputeScript* grass = nullptr;

    // On false the benchmark is already marked as skipped and renderer, camera or grass may still
    // be null, so the caller must return.
    bool Create(benchmark::State& state) {
        if (!context.Create(kWidth, kHeight)) {
            state.SkipWithError(context.error());
            return false;
        }
        app.screen().width = kWidth;
        app.screen().height = kHeight;
        renderer = std::make_unique<engine::gl::GlRenderer>(app);
        if (!renderer->Initialize()) {
            state.SkipWithError("GL renderer did not initialise");
            return false;
        }
        engine::GpuDevice::Install(app, std::make_unique<engine::gl::GlGpuDevice>());
        LocalPreferences::Set(LocalPreferences::GRASS_KEY, true);
        engine::GameObject& cameraObject = app.CreateGameObject("camera");
        cameraObject.SetTag(engine::Camera::kMainCameraTag);
        cameraObject.transform().SetPosition({0, 2, -40});
        camera = &cameraObject.AddComponent<engine::Camera>();
        engine::GameObject& object = app.CreateGameObject("grass");
        // The object stays inactive until its presets and points are filled in, so the component
        // does not come up with an empty field.
        object.SetActive(false);
        grass = &object.AddComponent<GrassComputeScript>();
        grass->currentPresets = content::DefaultGrassSettings();
        grass->currentPresets->cullingTreeDepth = 4;
        // The fixed seed gives the same field on each run, so timings and visible counts can be
        // compared.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> field(-50, 50), unit(0, 1);
        for (int i = 0; i < kPoints; ++i)
            grass->grassData.push_back({{field(rng), 0, field(rng)},
                                        {0, 1, 0},
                                        {0.5f + unit(rng) * 0.5f, 0.5f + unit(rng) * 0.5f},
                                        {0.2f, 0.7f, 0.2f}});
        object.SetActive(true);
        return true;
    }
    // grass is null when Create failed early. The zero-length step gives the App a frame to finish
    // the destruction while the GPU device is still installed; the device then goes before the
    // renderer.
    ~GrassScene() {
        if (grass) app.Destroy(grass->gameObject());
        app.Step(0);
        engine::GpuDevice::Install(app, nullptr);
        renderer.reset();
    }
    // Yaw moves one degree a frame: frame 0 gives -45, frame 89 gives 44, and frame 90 jumps back
    // to -45.
    void Turn(int frame) { camera->transform().SetEulerAngles({5, static_cast<float>(frame % 90) - 45, 0}); }
};

void BM_GrassCull(benchmark::State& state) {
    GrassScene scene;
    if (!scene.Create(state)) return;
    int frame = 0;
    for (auto _ : state) {
        scene.Turn(frame++);
        scene.app.Step(1.0f / 60);
        glFinish();
        benchmark::DoNotOptimize(scene.grass->grassVisibleIDList.size());
    }
    // This is the size after the last iteration, not an average, so it depends on where the turn
    // stopped.
    state.counters["visible_points"] = static_cast<double>(scene.grass->grassVisibleIDList.size());
}
BENCHMARK(BM_GrassCull)->Unit(benchmark::kMicrosecond);

void BM_GrassCullAndDraw(benchmark::State& state) {
    GrassScene scene;
    if (!scene.Create(state)) return;
    int frame = 0;
    for (auto _ : state) {
        scene.Turn(frame++);
        scene.app.Step(1.0f / 60);
        scene.renderer->RenderFrame(kWidth, kHeight);
        glFinish();
    }
    state.counters["points"] = kPoints;
    state.counters["visible_points"] = static_cast<double>(scene.grass->grassVisibleIDList.size());
    state.counters["draw_calls"] = scene.renderer->lastDrawCalls();
}
BENCHMARK(BM_GrassCullAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
