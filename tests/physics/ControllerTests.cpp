/*
 * Drives capsule controllers into ramps, ledges, walls, a ceiling and a platform edge, then checks
 * where they stop and what they report. A test builds its scene with the fixture's helpers, and
 * the walking tests alternate Move with Step, so each frame's motion is one displacement of
 * velocity times kDt. Positions are those of the feet: the fixture sets the capsule's centre 1 m
 * above the transform. A walker at rest is therefore expected one skin width above the floor, and
 * one against a wall at the wall's face less the radius.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsFixture;

namespace {

using Controller = PhysicsFixture;

// Four lanes run in one scene, 10 m apart at x = -15, -5, 5 and 15. Ramps and platforms are 4 m
// wide, so no lane touches its neighbour. The angles 44 and 50 sit either side of the 45 degree
// limit.
TEST_F(Controller, ClimbsRampsUpToTheSlopeLimitOnly) {
    struct Lane {
        float degrees;
        bool climbs;
        float x = 0;
        float run = 0;
        CharacterController* walker = nullptr;
    };
    std::vector<Lane> lanes = {{30, true}, {44, true}, {50, false}, {70, false}};
    const float height = 1.5f;
    Ground();
    for (size_t i = 0; i < lanes.size(); ++i) {
        Lane& lane = lanes[i];
        lane.x = -15.0f + 10.0f * float(i);
        // The horizontal length that gives the slope its angle: 1.5 / tan(30) is about 2.6 m,
        // while 70 degrees needs only about 0.55 m.
        lane.run = height / std::tan(lane.degrees * Mathf::Deg2Rad);
        // A triangle-mesh ramp rising along +z from z = 2, wound to face up, and a platform on top.
        GameObject& ramp = app.CreateGameObject("ramp");
        ramp.transform().SetPosition({lane.x, 0, 0});
        ramp.AddComponent<MeshCollider>().SetTriangles(
            {{-2, 0, 2}, {-2, height, 2 + lane.run}, {2, height, 2 + lane.run}, {2, 0, 2}},
            {0, 1, 2, 0, 2, 3});
        // Half the 1 m thickness is taken off so that the top is level with the ramp's upper edge,
        // and the centre lies half the 10 m length beyond it, so the two meet without a gap.
        Box("platform", {lane.x, height - 0.5f, 2 + lane.run + 5}, {4, 1, 10});
        lane.walker = &Character("walker", {lane.x, 0, 0});
        lane.walker->SetSlopeLimit(45);
    }
    // Vertical speed of each lane in m/s, carried from frame to frame because the controller is
    // given displacements only.
    float fall[4] = {};
    // 150 frames are 3 s, or 9 m at 3 m/s. That is enough to clear the longest ramp, ending near z
    // = 4.6, but not to run off its platform, which ends near z = 14.6.
    for (int frame = 0; frame < 150; ++frame) {
        for (size_t i = 0; i < lanes.size(); ++i) {
            CharacterController& cc = *lanes[i].walker;
            // On the ground a steady -0.5 m/s keeps the capsule pressed down. In the air each
            // frame adds about 0.196 m/s of fall. The grounded state read here is the one left by
            // the previous Move.
            fall[i] = cc.isGrounded() && fall[i] <= 0 ? -0.5f : fall[i] - 9.81f * kDt;
            cc.Move(Vector3(0, fall[i], 3) * kDt);
        }
        Step();
    }
    for (const Lane& lane : lanes) {
        SCOPED_TRACE(lane.degrees);
        const Vector3 at = lane.walker->transform().position();
        if (lane.climbs) {
            EXPECT_NEAR(at.y, height, 0.15f);
            EXPECT_GT(at.z, 2 + lane.run);
        } else {
            // The foot of a steep ramp may still be taken as a small step, so the bound is the
            // step offset and not zero.
            EXPECT_LT(at.y, lane.walker->stepOffset() + 0.1f);
            EXPECT_LT(at.z, 2.0f);
        }
        EXPECT_TRUE(lane.walker->isGrounded());
    }
}

// Ledges of 0.25 m and 0.4 m sit either side of the 0.3 m step offset.
TEST_F(Controller, StepsOntoLedgesNoHigherThanTheStepOffset) {
    struct Lane {
        float ledge;
        bool stepsUp;
        CharacterController* walker = nullptr;
    };
    std::vector<Lane> lanes = {{0.1f, true}, {0.25f, true}, {0.4f, false}, {0.6f, false}};
    Ground();
    for (size_t i = 0; i < lanes.size(); ++i) {
        const float x = -15.0f + 10.0f * float(i);
        // Centred at half its height, the ledge stands on the floor. It spans z = 3 to 7.
        Box("ledge", {x, lanes[i].ledge * 0.5f, 5}, {4, lanes[i].ledge, 4});
        lanes[i].walker = &Character("walker", {x, 0, 0});
        lanes[i].walker->SetStepOffset(0.3f);
    }
    // 100 frames cover at most 6 m, so a walker that steps up is still on its ledge at the end.
    for (int frame = 0; frame < 100; ++frame) {
        for (Lane& lane : lanes) lane.walker->Move(Vector3(0, -0.5f, 3) * kDt);
        Step();
    }
    for (const Lane& lane : lanes) {
        SCOPED_TRACE(lane.ledge);
        const Vector3 at = lane.walker->transform().position();
        if (lane.stepsUp) {
            EXPECT_NEAR(at.y, lane.ledge + lane.walker->skinWidth(), 0.02f);
            EXPECT_GT(at.z, 4.0f);
        } else {
            EXPECT_NEAR(at.y, lane.walker->skinWidth(), 0.02f);
            // The ledge's face at z = 3 less the 0.5 m radius, with 1 cm of tolerance.
            EXPECT_LT(at.z, 3 - 0.5f + 0.01f);
            EXPECT_TRUE(HasAny(lane.walker->collisionFlags(), CollisionFlags::Sides));
        }
        EXPECT_TRUE(lane.walker->isGrounded());
    }
}

TEST_F(Controller, SlidesAlongAWallAndReportsTheHit) {
    Ground();
    BoxCollider& wall = Box("wall", {0, 1.5f, 3}, {20, 3, 1});  // its face at z = 2.5
    CharacterController& cc = Character("walker", {0, 0, 0});
    physicstest::ContactSpy& spy = Spy(cc);
    // One second of walking: 2 m along the wall and 4 m towards it, more than the 2 m that the
    // capsule has before contact.
    for (int frame = 0; frame < 50; ++frame) {
        cc.Move(Vector3(2, -0.5f, 4) * kDt);
        Step();
    }
    const Vector3 at = cc.transform().position();
    // Blocked across the wall, kept a skin away from it, still moving along it.
    EXPECT_NEAR(at.z, 2.5f - cc.radius() - cc.skinWidth(), 0.01f);
    EXPECT_GT(at.x, 1.8f);
    EXPECT_TRUE(HasAny(cc.collisionFlags(), CollisionFlags::Sides));
    ASSERT_GE(journal.Count("ControllerHit:wall"), 1);
    // The floor may be recorded among the hits as well, so the first one against the wall is
    // picked out.
    auto wallHit = std::find_if(spy.hits.begin(), spy.hits.end(),
                                [&](const ControllerColliderHit& h) { return h.collider.Get() == &wall; });
    // Must stop the test here, since the lines below dereference the iterator.
    ASSERT_NE(wallHit, spy.hits.end());
    EXPECT_NEAR(wallHit->normal.z, -1, 0.01f);
    EXPECT_NEAR(wallHit->point.z, 2.5f, 0.01f);
    EXPECT_EQ(wallHit->controller.Get(), &cc);
    // The length of the move asked for, not of the part achieved: |(2, -0.5, 4)| is 4.5, which
    // gives 0.09 m per frame.
    EXPECT_NEAR(wallHit->moveLength, Vector3(2, -0.5f, 4).magnitude() * kDt, 1e-4f);
    // Velocity is the achieved displacement per frame time: along the wall only.
    EXPECT_NEAR(cc.velocity().x, 2, 0.05f);
    EXPECT_NEAR(cc.velocity().z, 0, 0.05f);
}

TEST_F(Controller, LandsGroundedAndFallsOffAnEdge) {
    Box("platform", {0, -0.5f, 0}, {4, 1, 4});  // top at y = 0, edge at z = 2
    CharacterController& cc = Character("walker", {0, 3, 0});
    // A 3 m drop takes about 0.8 s, so 60 frames (1.2 s) leave time to settle.
    Walk(cc, {}, 60);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(cc.transform().position().y, cc.skinWidth(), 0.02f);
    EXPECT_TRUE(HasAny(cc.collisionFlags(), CollisionFlags::Below));

    // At 3 m/s the capsule's axis passes the edge after about 0.67 s of the 1.6 s, which leaves
    // nearly a second to fall.
    Walk(cc, {0, 0, 3}, 80);
    EXPECT_FALSE(cc.isGrounded());
    EXPECT_LT(cc.transform().position().y, -1.0f);
    EXPECT_LT(cc.velocity().y, -3.0f);
}

TEST_F(Controller, ReportsTheCeilingAbove) {
    Ground();
    Box("ceiling", {0, 2.6f, 0}, {4, 0.2f, 4});  // underside at y = 2.5
    CharacterController& cc = Character("jumper", {0, 0, 0});
    // The head starts at y = 2 with 0.5 m of room, so a 1 m move has to be cut short. The flags
    // come straight from Move, with no step in between.
    const CollisionFlags flags = cc.Move({0, 1, 0});
    EXPECT_TRUE(HasAny(flags, CollisionFlags::Above));
    EXPECT_NEAR(cc.transform().position().y, 2.5f - 2 - cc.skinWidth(), 0.01f);
}

TEST_F(Controller, RecoversFromBeingTeleportedIntoAWall) {
    Ground();
    BoxCollider& wall = Box("wall", {0, 1.5f, 3}, {20, 3, 1});  // face at z = 2.5
    CharacterController& cc = Character("walker", {0, 0, 0});
    Step();
    // Placed 0.3 m deep in the wall: the next move pushes it back out.
    cc.transform().SetPosition({0, 0, 2.5f - 0.5f + 0.3f});
    // The request has no horizontal part, so any change in z comes from pushing the capsule out of
    // the wall.
    cc.Move({0, -0.01f, 0});
    const Vector3 at = cc.transform().position();
    EXPECT_LE(at.z, 2.5f - cc.radius() + 0.001f);
    // The query takes the centres of the two end spheres: 0.5 m above the feet and 0.5 m below the
    // head of the 2 m capsule.
    const std::vector<Collider*> touching =
        Physics::OverlapCapsule(at + Vector3(0, 0.5f, 0), at + Vector3(0, 1.5f, 0), cc.radius());
    EXPECT_EQ(std::count(touching.begin(), touching.end(), &wall), 0);
    // And it walks on from there without sinking back in.
    for (int i = 0; i < 20; ++i) {
        cc.Move(Vector3(0, -0.5f, 3) * kDt);
        Step();
    }
    EXPECT_LE(cc.transform().position().z, 2.5f - cc.radius() - cc.skinWidth() + 0.01f);
}

TEST_F(Controller, IsMovedByItsTransformAndHiddenWhenSwitchedOff) {
    CharacterController& cc = Character("walker", {0, 0, 0});
    RaycastHit hit;
    // Moving the object moves the capsule at once, without a physics step.
    cc.transform().SetPosition({5, 0, 0});
    ASSERT_TRUE(Physics::Raycast({5, 1, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.Get(), &cc);
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3f);
    // The place it left must be empty too.
    EXPECT_FALSE(Physics::Raycast({0, 1, -5}, {0, 0, 1}));

    // Switched off: not hit, and Move does nothing.
    cc.SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({5, 1, -5}, {0, 0, 1}));
    EXPECT_EQ(cc.Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(cc.transform().position(), Vector3(5, 0, 0));
    cc.SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({5, 1, -5}, {0, 0, 1}));
}

TEST_F(Controller, ChangesShapeAtRunTime) {
    Ground();
    CharacterController& cc = Character("walker", {0, 0, 0});
    Walk(cc, {}, 5);
    // Measured after settling, so it includes the skin width that the feet keep above the floor.
    const float top = cc.transform().position().y + 2;
    EXPECT_TRUE(Physics::Raycast({0, top - 0.1f, -5}, {0, 0, 1}));
    // Crouching: 0.4 m lower and the centre 0.2 m down, so the top drops by 0.4 m.
    cc.SetHeight(cc.height() - 0.4f);
    // Shrinking alone would lift the feet by 0.2 m. With height 1.6 and centre 0.8 the bottom is
    // back at 0.8 - 0.8 = 0.
    cc.SetCenter(cc.center() - Vector3(0, 0.2f, 0));
    EXPECT_FALSE(Physics::Raycast({0, top - 0.1f, -5}, {0, 0, 1}));
    // 0.1 m below the new top, which is now at top - 0.4.
    EXPECT_TRUE(Physics::Raycast({0, top - 0.5f, -5}, {0, 0, 1}));
    // Its feet stay on the ground.
    Walk(cc, {}, 5);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(cc.transform().position().y, cc.skinWidth(), 0.02f);
}

}  // namespace
