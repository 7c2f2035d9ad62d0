// Scene builders and their extensions: typed access to what the builder built, and the start-up
// check that every extension has its scene.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/log/Log.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

// What the "Arena" builder hands to its extensions.
struct Arena {
    // Held by reference, so an extension reaches the very object the builder made and can hang its
    // own objects under it.
    GameObject& floor;
    int lanes;
};
// Empty on purpose: only its type counts, as a handle that does not match Arena.
struct OtherHandle {};

using SceneExtensions = enginetest::AppTest<>;

// Both extensions are registered before the builder, so the journal shows that the builder still
// runs first and that the extensions follow in the order they were added.
TEST_F(SceneExtensions, RunAfterTheBuilderInOrderAndTypedOnesReachWhatItBuilt) {
    std::vector<std::string>& seen = witness;
    SceneManager& scenes = app.sceneManager();
    scenes.ExtendScene<Arena>("Arena", [&](App& a, Arena& arena) {
        seen.push_back("typed, " + std::to_string(arena.lanes) + " lanes");
        a.CreateGameObject("Goal", &arena.floor.transform());
    });
    scenes.ExtendScene("Arena", [&](App&) { seen.push_back("untyped"); });
    scenes.RegisterScene<Arena>("Arena", [&](App& a) {
        seen.push_back("builder");
        return Arena{a.CreateGameObject("Floor"), 3};
    });
    // The exact journal compared below also shows that this check runs neither the builder nor an
    // extension: either would leave extra entries.
    EXPECT_NO_THROW(scenes.CheckExtensions());

    ASSERT_TRUE(scenes.LoadScene("Arena"));
    app.Step(0.02f);
    EXPECT_EQ(seen, (std::vector<std::string>{"builder", "typed, 3 lanes", "untyped"}));
    GameObject* goal = app.Find("Goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->transform().parent(), &app.Find("Floor")->transform());
}

TEST(SceneExtensionCheck, RefusesAnExtensionWithoutItsSceneAndNamesIt) {
    using Setup = std::function<void(SceneManager&)>;
    const Setup untypedArena = [](SceneManager& s) { s.RegisterScene("Arena", [](App&) {}); };
    const Setup typedArena = [](SceneManager& s) {
        s.RegisterScene<Arena>("Arena", [](App& a) { return Arena{a.CreateGameObject("Floor"), 1}; });
    };
    const Setup extendUntyped = [](SceneManager& s) { s.ExtendScene("Arena", [](App&) {}); };
    const Setup extendTyped = [](SceneManager& s) { s.ExtendScene<Arena>("Arena", [](App&, Arena&) {}); };
    const Setup extendOther = [](SceneManager& s) {
        s.ExtendScene<OtherHandle>("Arena", [](App&, OtherHandle&) {});
    };
    const Setup extendMisspelt = [](SceneManager& s) { s.ExtendScene("Arean", [](App&) {}); };
    struct Case {
        const char* what;
        std::vector<Setup> steps;
        const char* refusedScene;  // null: accepted
    };
    // The steps run in the listed order, so the last case registers the extension first. The
    // expected names include their quotes, and the misspelt case must report 'Arean', the name the
    // extension asked for, not the scene that exists.
    const std::vector<Case> cases = {
        {"no builder at all", {extendUntyped}, "'Arena'"},
        {"a misspelt scene", {typedArena, extendMisspelt}, "'Arean'"},
        {"typed extension, untyped builder", {untypedArena, extendTyped}, "'Arena'"},
        {"typed extension, builder of another handle", {typedArena, extendOther}, "'Arena'"},
        {"untyped extension of a typed builder", {typedArena, extendUntyped}, nullptr},
        {"typed extension before its builder", {extendTyped, typedArena}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the App so that it is destroyed after it: the data folder outlives the
        // App that was given its path.
        testsupport::TempDir folder;
        App fresh(AppOptions{.name = "check", .dataDir = folder.path()});
        App::Scope current(fresh);
        LogCapture capture(fresh.log());
        // The steps only register and no scene is loaded, so a refusal comes from the
        // registrations alone.
        for (const Setup& step : c.steps) step(fresh.sceneManager());
        if (c.refusedScene) {
            EXPECT_THROW(fresh.sceneManager().CheckExtensions(), std::logic_error);
            EXPECT_TRUE(capture.Contains(c.refusedScene)) << "the error names the scene";
        } else {
            EXPECT_NO_THROW(fresh.sceneManager().CheckExtensions());
        }
    }
}

}  // namespace
