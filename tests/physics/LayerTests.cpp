/*
 * Checks that layer names belong to one App and that the layer matrix decides which bodies,
 * triggers and controllers meet. Names and matrix are set first, objects are then put on layers,
 * and stepping shows the outcome in resting heights and in the journal. Layer 0 is where the
 * fixture's objects are expected to start, so ignoring the pair (0, kGhost) cuts a ghost off from
 * the ground.
 */
#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsFixture;

namespace {

using Layers = PhysicsFixture;

TEST_F(Layers, NamesAndMasksArePerApp) {
    PhysicsWorld& world = PhysicsWorld::Of(app);
    world.SetLayerName(8, "Player");
    world.SetLayerName(12, "Hazard");
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Player"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::LayerToName(12), "Hazard");
    EXPECT_EQ(LayerMask::LayerToName(31), "");
    EXPECT_EQ(LayerMask::LayerToName(40), "");
    // An unknown name adds no bit, so the result is 256 + 4096.
    EXPECT_EQ(LayerMask::GetMask("Player", "Hazard", "Nowhere"), (1 << 8) | (1 << 12));
    EXPECT_EQ(LayerMask::GetMask({"Default"}), 1);

    // Another App has its own names.
    testsupport::TempDir otherDir;
    App other{AppOptions{.name = "other", .dataDir = otherDir.path()}};
    // The static LayerMask calls take no App, so this scope is what points them at the second one.
    App::Scope otherScope(other);
    EXPECT_EQ(LayerMask::NameToLayer("Player"), -1);
}

TEST_F(Layers, CollisionMatrixFiltersBodiesTriggersAndControllers) {
    constexpr int kGhost = 10;
    Ground();
    Physics::IgnoreLayerCollision(0, kGhost);
    // Set as (0, 10) and read as (10, 0): the order of the pair does not matter.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kGhost, 0));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kGhost, kGhost));

    Rigidbody& solid = Ball("solid", {0, 2, 0});
    Rigidbody& ghost = Ball("ghost", {3, 2, 0});
    ghost.gameObject().SetLayer(kGhost);
    CharacterController& walker = Character("walker", {6, 1, 0});
    walker.gameObject().SetLayer(kGhost);
    BoxCollider& volume = Trigger("volume", {-6, 1, 0}, {2, 2, 2});
    Spy(volume);
    Rigidbody& ghostInVolume = Ball("ghostInVolume", {-6, 1, 0});
    // Without gravity the ball stays inside the volume, so a missing enter event can only come
    // from the filter.
    ghostInVolume.SetUseGravity(false);
    ghostInVolume.gameObject().SetLayer(kGhost);
    for (int i = 0; i < 50; ++i) {
        walker.Move({0, -0.2f, 0});
        Step();
    }
    EXPECT_NEAR(solid.transform().position().y, 0.5f, 0.02f);  // rests on the ground
    EXPECT_LT(ghost.transform().position().y, -1);             // falls through it
    EXPECT_LT(walker.transform().position().y, -1);
    EXPECT_TRUE(journal.lines.empty());  // the trigger ignores the ghost layer too
    // Queries pick layers by mask, not by the matrix.
    EXPECT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, 100, 1 << kGhost));

    // Changing the matrix at run time takes effect at the next step.
    Physics::IgnoreLayerCollision(0, kGhost, false);
    // It has been falling for a second, so both its place and its speed must be reset before it
    // can land.
    ghost.transform().SetPosition({3, 2, 0});
    ghost.SetVelocity({});
    Step(60);
    EXPECT_NEAR(ghost.transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(journal.Count("TriggerEnter:ghostInVolume"), 1);
}

TEST_F(Layers, ObjectMovedToAnotherLayerIsRefiltered) {
    constexpr int kGhost = 10;
    Ground();
    Physics::IgnoreLayerCollision(0, kGhost);
    Rigidbody& ball = Ball("ball", {0, 0.5f, 0});
    Step(20);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
    ball.gameObject().SetLayer(kGhost);
    // 0.6 s of free fall is about 1.8 m, well below the floor's surface.
    Step(30);
    EXPECT_LT(ball.transform().position().y, 0);
}

}  // namespace
