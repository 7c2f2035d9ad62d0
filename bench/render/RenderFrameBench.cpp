// Cost of drawing one frame at 1280 x 720 offscreen (EGL; on a machine without a GPU, Mesa's software
// rasteriser): the "Menu" screen, and the map with 30 characters under the sun with shadows. Each
// iteration renders and waits for the GL to finish; the counters are the frame's draw calls and the
// heap allocations the program made per frame (ours and the GL driver's).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "content/Content.h"
#include "content/match/MatchContent.h"
#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/platform/Screen.h"
#include "engine/render/Mesh.h"
#include "engine/render/Outline.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/OffscreenContext.h"
#include "game/app/Utils.h"
#include "tests/support/TempDir.h"

// Every allocation of the program is counted, so the benchmark shows what a frame allocates.
std::atomic<long> gAllocations{0};

void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kCharacters = 30;

struct Client {
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "bench", .dataDir = dir.path()}};
    engine::App::Scope scope{app};
    engine::gl::OffscreenContext context;
    std::unique_ptr<engine::gl::GlRenderer> renderer;

    bool Open(const char* scene) {
        if (!context.Create(kWidth, kHeight)) return false;
        app.screen().width = kWidth;
        app.screen().height = kHeight;
        content::RegisterContent(app);
        renderer = std::make_unique<engine::gl::GlRenderer>(app);
        if (!renderer->Initialize() || !app.sceneManager().LoadScene(scene)) return false;
        for (int i = 0; i < 3; ++i) app.Step(0.02f);
        return true;
    }
    ~Client() { renderer.reset(); }
};

// A character's stand-in body: capsule, head and two arms, in its own colour, outlined.
void AddCharacter(engine::App& app, int index) {
    engine::GameObject& root = app.CreateGameObject("Character");
    const float angle = static_cast<float>(index) * 0.7f;
    const float radius = 3.0f + static_cast<float>(index % 5) * 2.5f;
    root.transform().SetPosition({radius * std::cos(angle), 0, radius * std::sin(angle)});
    root.AddComponent<engine::Outline>().width = 2;
    const engine::Color color{static_cast<float>(index % 3) * 0.4f + 0.2f,
                              static_cast<float>(index % 7) / 7.0f, static_cast<float>(index % 5) / 5.0f};
    struct Part {
        engine::PrimitiveType type;
        engine::Vector3 position, scale;
    };
    for (const Part& part : {Part{engine::PrimitiveType::Capsule, {0, 1, 0}, {0.9f, 0.5f, 0.9f}},
                             Part{engine::PrimitiveType::Sphere, {0, 1.9f, 0}, {0.6f, 0.6f, 0.6f}},
                             Part{engine::PrimitiveType::Capsule, {0.6f, 1.1f, 0}, {0.25f, 0.3f, 0.25f}},
                             Part{engine::PrimitiveType::Capsule, {-0.6f, 1.1f, 0}, {0.25f, 0.3f, 0.25f}}}) {
        engine::GameObject& object = app.CreateGameObject("Part", &root.transform());
        object.transform().SetLocalPosition(part.position);
        object.transform().SetLocalScale(part.scale);
        auto& renderer = object.AddComponent<engine::SkinnedMeshRenderer>();
        renderer.mesh = engine::Meshes::Of(app).Get(part.type);
        renderer.materials.emplace_back().SetColor(color);
    }
}

void RenderLoop(benchmark::State& state, Client& client) {
    client.renderer->RenderFrame(kWidth, kHeight);  // first uploads and list growth
    glFinish();
    const long before = gAllocations.load();
    for (auto _ : state) {
        client.renderer->RenderFrame(kWidth, kHeight);
        glFinish();
    }
    state.counters["draw_calls"] = client.renderer->lastDrawCalls();
    state.counters["allocations_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_MenuFrame(benchmark::State& state) {
    Client client;
    if (!client.Open(Utils::MENU_SCENE)) return state.SkipWithError("no offscreen GL 4.5 context or no Menu");
    RenderLoop(state, client);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

void BM_MapFrameWith30Characters(benchmark::State& state) {
    Client client;
    if (!client.Open(content::kMapScene)) return state.SkipWithError("no offscreen GL 4.5 context or no map");
    for (int i = 0; i < kCharacters; ++i) AddCharacter(client.app, i);
    client.app.Step(0.02f);
    RenderLoop(state, client);
}
BENCHMARK(BM_MapFrameWith30Characters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
