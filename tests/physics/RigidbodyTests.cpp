/*
 * Runs rigid bodies through a simulated scene and checks motion, forces, constraints, teleports
 * and contact messages against numbers worked out by hand. Each test builds its own objects with
 * the fixture's helpers, advances them with Step, then reads velocities and transforms back. The
 * expected figures rest on a step of 0.02 s, so 25 steps are half a second. Contact tests also
 * read journals, where spies log one line per message received.
 */
#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsFixture;

namespace {

using Bodies = PhysicsFixture;

TEST_F(Bodies, BallRollsDownASlopeAndComesToRest) {
    Ground();
    // A 20 degree slope falling towards +z, ending against a wall at the bottom.
    Box("slope", {0, 2, 0}, {4, 0.2f, 12}, Quaternion::Euler(20, 0, 0));
    Box("wall", {0, 1, 6.5f}, {4, 2, 1});
    Rigidbody& ball = Ball("ball", {0, 4.5f, -4});
    ball.SetMass(0.5f);
    float fastest = 0;
    // At 0.02 s a step this allows at most 20 s. Running out of steps also ends the loop, so the
    // sleep check below tells a settled ball from one still moving.
    for (int i = 0; i < 50 * 20 && !ball.IsSleeping(); ++i) {
        Step();
        fastest = std::max(fastest, ball.velocity().magnitude());
    }
    EXPECT_GT(fastest, 3.0f);  // it rolled, not slid to a stop
    EXPECT_TRUE(ball.IsSleeping());
    EXPECT_LT(ball.velocity().magnitude(), 0.01f);
    const Vector3 at = ball.transform().position();
    EXPECT_GT(at.z, 4.5f);   // down at the wall
    EXPECT_GT(at.y, 0.49f);  // resting on the surfaces, not through them
}

TEST_F(Bodies, ForceModesChangeVelocityAsTheirUnitsSay) {
    struct Case {
        ForceMode mode;
        float mass;
        Vector3 push;
        Vector3 expected;  // velocity after one step
    };
    // VelocityChange and Acceleration ignore the mass, Impulse and Force divide by it, and Force
    // and Acceleration also scale with the step. Worked through: impulse 4 / mass 2 = 2, force 100
    // / 2 * 0.02 = 1, acceleration 10 * 0.02 = 0.2.
    const Case cases[] = {
        {ForceMode::VelocityChange, 3, {0, 0, 10}, {0, 0, 10}},
        {ForceMode::VelocityChange, 0.2f, {0, 0, 10}, {0, 0, 10}},
        {ForceMode::Impulse, 2, {4, 0, 0}, {2, 0, 0}},
        {ForceMode::Force, 2, {100, 0, 0}, {100 / 2 * kDt, 0, 0}},
        {ForceMode::Acceleration, 5, {0, 10, 0}, {0, 10 * kDt, 0}},
    };
    std::vector<Rigidbody*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The bodies stand 10 apart so that they cannot touch and disturb each other's velocity.
        Rigidbody& body = Ball("ball", {10.0f * float(i), 0, 0});
        // One step of gravity would add about 0.2 downwards, far over the 1e-3 tolerance.
        body.SetUseGravity(false);
        body.SetMass(cases[i].mass);
        body.SetVelocity({0, 0, -3});  // overwritten by VelocityChange cases below
        bodies.push_back(&body);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Zeroing replaces the starting -3 on each body, so the expected column holds the push
        // alone.
        bodies[i]->SetVelocity({});
        bodies[i]->AddForce(cases[i].push, cases[i].mode);
    }
    Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(int(cases[i].mode));
        EXPECT_TRUE(Vector3::Approximately(bodies[i]->velocity(), cases[i].expected, 1e-3f));
    }
    // A knock-back: stop, then an instant change along a direction of length 2 with force 10.
    Rigidbody& ball = *bodies[0];
    ball.SetVelocity({});
    ball.SetAngularVelocity({});
    // Normalizing turns (0, 0, 2) into (0, 0, 1), so the length of the direction does not scale
    // the push. The velocity is read without a step in between: this mode must show at once.
    ball.AddForce(Vector3(0, 0, 2).normalized() * 10, ForceMode::VelocityChange);
    EXPECT_TRUE(Vector3::Approximately(ball.velocity(), {0, 0, 10}, 1e-4f));
}

TEST_F(Bodies, KinematicGravityAndConstraintSwitches) {
    Rigidbody& kinematic = Ball("kinematic", {0, 5, 0});
    kinematic.SetIsKinematic(true);
    Rigidbody& floating = Ball("floating", {3, 5, 0});
    floating.SetUseGravity(false);
    Rigidbody& rail = Ball("rail", {6, 5, 0});
    // Only y and the rotation are locked; the body can still slide along x and z, which the
    // impulse below uses.
    rail.SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    Rigidbody& falling = Ball("falling", {9, 5, 0});
    GameObject& bareObject = app.CreateGameObject("bare");  // a body without colliders
    bareObject.transform().SetPosition({12, 5, 0});
    bareObject.AddComponent<Rigidbody>();
    // Half a second of free fall drops 0.5 * 9.81 * 0.25 = 1.23, to about 3.77. The 0.1 tolerance
    // leaves room for the error of integrating in steps.
    Step(25);
    EXPECT_NEAR(kinematic.transform().position().y, 5, 1e-5f);
    EXPECT_NEAR(floating.transform().position().y, 5, 1e-5f);
    EXPECT_NEAR(rail.transform().position().y, 5, 1e-5f);
    EXPECT_NEAR(falling.transform().position().y, 5 - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_NEAR(bareObject.transform().position().y, falling.transform().position().y, 1e-4f);
    // Forces do not move a kinematic body.
    kinematic.AddForce({0, 100, 0}, ForceMode::VelocityChange);
    // Pushing 10 along z at 0.5 beside the centre would give a turning impulse of 5 about y. With
    // the rotation frozen only the linear part may remain.
    rail.AddForceAtPosition({0, 0, 10}, rail.position() + Vector3(0.5f, 0, 0), ForceMode::Impulse);
    Step();
    EXPECT_NEAR(kinematic.transform().position().y, 5, 1e-5f);
    EXPECT_LT(rail.angularVelocity().magnitude(), 1e-5f);
    EXPECT_GT(rail.velocity().z, 1);
    // Switched to dynamic, the kinematic body falls (a ragdoll limb coming loose).
    kinematic.SetIsKinematic(false);
    // After 0.2 s the fall reaches about 1.96 per second and 0.2 units. Had the earlier push of
    // 100 been stored, the body would rise instead.
    Step(10);
    EXPECT_LT(kinematic.transform().position().y, 4.9f);
    EXPECT_LT(kinematic.velocity().y, -1);
}

TEST_F(Bodies, KinematicMovesPushDynamicBodiesAndTransformsTeleport) {
    Ground();
    Rigidbody& pusher = Ball("pusher", {0, 0.5f, 0});
    pusher.SetIsKinematic(true);
    Rigidbody& ball = Ball("ball", {1.2f, 0.5f, 0});
    Step(5);
    for (int i = 0; i < 25; ++i) {
        // Each target builds on the position reached so far: 4 * 0.02 = 0.08 a step, 2 units after
        // 25 steps.
        pusher.MovePosition(pusher.position() + Vector3(4 * kDt, 0, 0));
        Step();
    }
    EXPECT_NEAR(pusher.transform().position().x, 2, 1e-3f);
    EXPECT_GT(ball.transform().position().x, 2.9f);  // pushed ahead
    // Setting a dynamic body's transform places it there.
    ball.transform().SetPosition({-5, 3, 0});
    Step();
    // The ball may keep the speed it was pushed with. At 4 per second it drifts 0.08 in one step,
    // within the tolerance.
    EXPECT_NEAR(ball.transform().position().x, -5, 0.1f);
    EXPECT_LT(ball.transform().position().y, 3);
}

TEST_F(Bodies, CollisionEnterStayExitWithTheOtherCollider) {
    BoxCollider& ground = Ground();
    Rigidbody& ball = Ball("ball", {0, 2, 0});
    physicstest::ContactSpy& spy = Spy(ball);
    // A journal of its own keeps the ground's messages apart from the ball's, so both sides can be
    // counted.
    physicstest::Journal groundJournal;
    ground.gameObject().AddComponent<physicstest::ContactSpy>(groundJournal);
    // Stopping at the first enter leaves that collision as the spy's last one. The fall takes
    // roughly 28 steps, so 60 is ample.
    for (int i = 0; i < 60 && journal.Count("CollisionEnter:ground") == 0; ++i) Step();
    ASSERT_EQ(journal.Count("CollisionEnter:ground"), 1);
    EXPECT_EQ(groundJournal.Count("CollisionEnter:ball"), 1);
    const Collision& hit = spy.lastCollision;
    EXPECT_EQ(hit.collider.Get(), &ground);
    EXPECT_EQ(hit.gameObject.Get(), &ground.gameObject());
    // The ground has a collider but no rigid body, so this reference stays empty.
    EXPECT_FALSE(hit.rigidbody);
    ASSERT_FALSE(hit.contacts.empty());
    // The normal points from the other collider towards the receiver, here upwards from the ground
    // into the ball.
    EXPECT_NEAR(hit.contacts[0].normal.y, 1, 1e-3f);
    EXPECT_NEAR(hit.contacts[0].point.y, 0, 0.02f);
    EXPECT_GT(hit.relativeVelocity.y, 4);  // the ground, seen from the falling ball, comes up
    Step(10);
    EXPECT_GE(journal.Count("CollisionStay:ground"), 9);
    EXPECT_EQ(journal.Count("CollisionExit:ground"), 0);
    ball.transform().SetPosition({0, 5, 0});
    Step(2);
    EXPECT_EQ(journal.Count("CollisionExit:ground"), 1);
    EXPECT_EQ(groundJournal.Count("CollisionExit:ball"), 1);
}

TEST_F(Bodies, CompoundBodyBalancesOnItsCentreOfMass) {
    Ground();
    // A dumbbell: two spheres below one body; its centre of mass lies between them.
    GameObject& root = app.CreateGameObject("dumbbell");
    root.transform().SetPosition({0, 3, 0});
    for (float x : {-1.0f, 1.0f}) {
        GameObject& end = app.CreateGameObject("end", &root.transform());
        end.transform().SetLocalPosition({x, 0, 0});
        end.AddComponent<SphereCollider>().SetRadius(0.4f);
    }
    // The body is added after its children and still takes in their colliders, in creation order:
    // index 1 is the end at x = +1.
    Rigidbody& body = root.AddComponent<Rigidbody>();
    Step(150);
    // It lands flat on both ends and does not tip over.
    EXPECT_NEAR(root.transform().position().y, 0.4f, 0.02f);
    EXPECT_LT(Quaternion::Angle(root.transform().rotation(), Quaternion::identity()), 1.0f);
    EXPECT_EQ(body.ColliderAt(1)->transform().localPosition().x, 1.0f);
}

}  // namespace
