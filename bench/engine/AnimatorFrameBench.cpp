// Cost of one frame with 30 animated characters (three layers, footstep events, a 40-bone rig with
// its skinned body each) and the camera rig driving the main camera from a free-look camera. The
// argument is the culling mode: 0 animates always (the own player), 1 tests visibility (the others).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/camera/CameraRig.h"
#include "engine/camera/FreeLookCamera.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a scene of animated characters and cameras in a temporary data directory and times
// App::Step over it. Controller makes one state machine that all the animators share, and the
// benchmark sets the parameter that moves its base layer out of Idle. Clip events reach a counter
// through each animator's clipEvent, and the count is reported per frame beside the timing.
std::shared_ptr<const engine::AnimatorController> Controller() {
    using engine::AnimatorConditionMode;
    auto c = std::make_shared<engine::AnimatorController>();
    c->animationClips = {{"Idle", 2, true, {}},
                         {"Walk", 1, true, {{0.25f, "OnFootStep"}, {0.75f, "OnFootStep"}}},
                         {"Attack", 0.6f, false, {{0.3f, "OnAttack"}}}};
    engine::AnimatorControllerLayer base{"Base", "Idle", {}, {}};
    // A Speed of 1 passes the Greater 0.1 test and leads from Idle to Walk, where the Less 0.1
    // test then fails, so the layer stays there.
    base.states = {{"Idle", "Idle", 1, {{"Walk", {{AnimatorConditionMode::Greater, "Speed", 0.1f}}}}},
                   {"Walk", "Walk", 1, {{"Idle", {{AnimatorConditionMode::Less, "Speed", 0.1f}}}}}};
    engine::AnimatorControllerLayer crouch{"Crouch", "Stand", {{"Stand", "", 1, {}}}, {}};
    engine::AnimatorControllerLayer arms{"Arms", "Empty", {}, {}};
    arms.states = {{"Empty", "", 1, {}}, {"Attack", "Attack", 1, {{"Empty", {}, true, 1}}}};
    // Nothing here sets Attack, so this layer stays in Empty and adds no OnAttack events to the
    // count.
    arms.anyStateTransitions = {{"Attack", {{AnimatorConditionMode::If, "Attack", 0}}}};
    c->layers = {base, crouch, arms};
    return c;
}

void BM_FrameWithAnimatedCharacters(benchmark::State& state) {
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "bench", .dataDir = dir.path()}};
    engine::App::Scope scope(app);
    const auto controller = Controller();
    int steps = 0;
    engine::GameObject* first = nullptr;
    for (int i = 0; i < 30; ++i) {
        engine::GameObject& body = app.CreateGameObject("player");
        if (!first) first = &body;
        auto& animator = body.AddComponent<engine::Animator>();
        animator.SetController(controller);
        animator.cullingMode = state.range(0) == 0 ? engine::AnimatorCullingMode::AlwaysAnimate
                                                   : engine::AnimatorCullingMode::CullUpdateTransforms;
        animator.SetFloat("Speed", 1);
        animator.clipEvent.Add([&steps](const std::string&) { ++steps; });
        engine::Transform* parent = &body.transform();
        // Each bone becomes the parent of the next, so the rig is a chain 40 deep, not 40
        // siblings. With the body and the skin that makes 42 objects a character, 1,260 in all.
        for (int bone = 0; bone < 40; ++bone) parent = &app.CreateGameObject("bone", parent).transform();
        app.CreateGameObject("skin", &body.transform()).AddComponent<engine::SkinnedMeshRenderer>();
    }
    engine::GameObject& main = app.CreateGameObject("Main Camera");
    main.AddComponent<engine::Camera>();
    main.AddComponent<engine::CameraRig>();
    auto& look = app.CreateGameObject("tpv").AddComponent<engine::FreeLookCamera>();
    look.follow = engine::Ref<engine::GameObject>(*first);
    // This untimed frame keeps first-frame work out of the measurement, but its clip events still
    // land in steps.
    app.Step(1.0f / 60.0f);
    for (auto _ : state) app.Step(1.0f / 60.0f);
    // The extra 1 counts the untimed frame: 599 iterations mean 600 frames, so 600 events would
    // read as 1.0.
    state.counters["clipEventsPerFrame"] = double(steps) / double(state.iterations() + 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithAnimatedCharacters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
