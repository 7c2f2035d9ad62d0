#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsFixture;

namespace {

using Lifetimes = PhysicsFixture;

TEST_F(Lifetimes, SceneLoadsReplaceTheWorldAndKeepPersistentObjects) {
    app.sceneManager().RegisterScene("Arena", [](App& a) {
        GameObject& floor = a.CreateGameObject("arenaFloor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({10, 1, 10});
        GameObject& ball = a.CreateGameObject("arenaBall");
        ball.transform().SetPosition({0, 2, 0});
        ball.AddComponent<SphereCollider>();
        ball.AddComponent<Rigidbody>();
    });
    app.sceneManager().RegisterScene("Empty", [](App&) {});
    BoxCollider& kept = Box("kept", {20, 0, 0}, {1, 1, 1});
    app.DontDestroyOnLoad(kept.gameObject());
    app.sceneManager().LoadScene("Arena");
    Step(60);
    GameObject* ball = app.Find("arenaBall");
    ASSERT_NE(ball, nullptr);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}));

    app.sceneManager().LoadScene("Empty");
    Step();
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({20, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider.Get(), &kept);
    Step(5);
}

TEST_F(Lifetimes, DestroyedCollidersAndBodiesLeaveCleanly) {
    Ground();
    Rigidbody& ball = Ball("ball", {0, 0.5f, 0});
    Spy(ball);
    BoxCollider& volume = Trigger("volume", {0, 0.5f, 0}, {2, 2, 2});
    Step(5);
    ASSERT_EQ(journal.Count("TriggerEnter:volume"), 1);

    // Without its body the sphere stays where it is as a static collider.
    app.Destroy(ball);
    Step();
    EXPECT_TRUE(
        Physics::CheckSphere({0, 0.5f, 0}, 0.1f, Physics::kAllLayers, QueryTriggerInteraction::Ignore));
    journal.Clear();
    Step(2);
    EXPECT_TRUE(journal.lines.empty());  // static sphere and static volume no longer touch

    // Destroying the trigger and the ground ends everything; nothing is left to hit.
    app.Destroy(volume.gameObject());
    app.Destroy(app.Find("ground"));
    app.Destroy(app.Find("ball"));
    Step(2);
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 5, Physics::kAllLayers, QueryTriggerInteraction::Collide));
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(Lifetimes, ControllerIsASolidForBodies) {
    CharacterController& cc = Character("walker", {0, 0, 0});
    Rigidbody& ball = Ball("ball", {0, 4, 0}, 0.3f);
    Spy(ball);
    Step(100);
    // The ball lands on the capsule's top and does not pass through it; the capsule stays put.
    EXPECT_GT(ball.transform().position().y, 2.0f);
    EXPECT_EQ(cc.transform().position(), Vector3(0, 0, 0));
    EXPECT_GE(journal.Count("CollisionEnter:walker"), 1);
}

// A trigger carried by a parent's body reports to the body's object too; once that body is destroyed
// the trigger stays on as a static volume of its own, and nothing tries to reach the body's object.
TEST_F(Lifetimes, TriggerOutlivesTheBodyThatCarriedIt) {
    GameObject& carrier = app.CreateGameObject("carrier");
    Rigidbody& body = carrier.AddComponent<Rigidbody>();
    body.SetIsKinematic(true);
    physicstest::Journal carrierJournal;
    carrier.AddComponent<physicstest::ContactSpy>(carrierJournal);
    GameObject& hand = app.CreateGameObject("hand", &carrier.transform());
    BoxCollider& volume = hand.AddComponent<BoxCollider>();
    volume.SetIsTrigger(true);
    Spy(volume);
    BoxCollider& post = Box("post", {0, 0, 0.5f}, {1, 1, 1});
    post.gameObject().AddComponent<Rigidbody>().SetIsKinematic(true);
    Step();
    EXPECT_EQ(carrierJournal.Count("TriggerEnter:post"), 1);
    EXPECT_EQ(journal.Count("TriggerEnter:post"), 1);

    app.Destroy(&body);
    Step();
    carrierJournal.Clear();
    journal.Clear();
    Step(2);
    EXPECT_TRUE(carrierJournal.lines.empty());
    // Standing on its own, the volume starts its contacts afresh.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"TriggerEnter:post", "TriggerStay:post"}));
    app.Destroy(&carrier);
    Step();
}

}  // namespace
