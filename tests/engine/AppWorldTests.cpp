#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "tests/support/AppWorld.h"

using namespace engine;

namespace {

// Per-App state must never leak between Apps stepped in one process.
struct Counter {
    int value = 0;
};

class Counting : public Behaviour {
public:
    void Update() override { ++app().Slot<Counter>().value; }
};

TEST(AppWorldTests, AppsKeepTheirOwnSlotsInstancesAndPrefs) {
    testsupport::AppWorld world;
    App& a = world.Add("a");
    App& b = world.Add("b");
    {
        App::Scope s(a);
        a.CreateGameObject("x").AddComponent<Counting>();
        a.prefs().SetInt("k", 1);
    }
    {
        App::Scope s(b);
        b.Instance<Counting>() = Ref<Counting>(b.CreateGameObject("y").AddComponent<Counting>());
    }
    world.StepFor(0.1f);
    EXPECT_EQ(a.Slot<Counter>().value, 5);
    EXPECT_EQ(b.Slot<Counter>().value, 5);
    EXPECT_FALSE(a.Instance<Counting>());
    EXPECT_TRUE(b.Instance<Counting>());
    EXPECT_FALSE(b.prefs().HasKey("k"));
    // The change was written at the end of the frame that made it.
    PlayerPrefs reread(a.prefs().Path(), a.log());
    EXPECT_EQ(reread.GetInt("k"), 1);
    EXPECT_TRUE(world.StepUntil([&] { return a.time().frameCount >= 8; }, 10));
}

}  // namespace
