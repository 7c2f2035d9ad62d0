/*
 * Checks raycasts, sphere casts, overlaps and checks against a known row of shapes on the +z axis.
 * SetUp places a trigger volume spanning z = 4 to 6 and a solid box spanning z = 9 to 11, each on
 * a layer of its own, so the expected distances follow from those faces. Tests pick what a query
 * may see through the layer mask and the trigger policy. Most query without stepping first, and
 * one test shows when a moved collider is seen at its new place.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/physics/PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsFixture;

namespace {

// Layer numbers, not masks: as mask bits they are 1 << 8 and 1 << 9.
constexpr int kSolidLayer = 8;
constexpr int kVolumeLayer = 9;

// A solid box on layer 8 behind a trigger volume on layer 9, both across the +z axis.
struct Queries : PhysicsFixture {
    // Runs before each test, once the App and its scope exist. The names must be set here because
    // the tests build their masks from them.
    void SetUp() override {
        PhysicsWorld& world = PhysicsWorld::Of(app);
        world.SetLayerName(kSolidLayer, "Solid");
        world.SetLayerName(kVolumeLayer, "Volume");
        solid = &Box("solid", {0, 0, 10}, {2, 2, 2});  // front face at z = 9
        solid->gameObject().SetLayer(kSolidLayer);
        solid->gameObject().SetTag("Wall");
        volume = &Trigger("volume", {0, 0, 5}, {2, 2, 2});  // front face at z = 4
        volume->gameObject().SetLayer(kVolumeLayer);
    }
    // Both are filled in by SetUp and belong to the App's objects, not to the fixture.
    BoxCollider* solid = nullptr;
    BoxCollider* volume = nullptr;
};

// The volume stands in front, so a ray that may see triggers stops at it and one that may not goes
// on to the solid. The explicit policies are paired with the opposite global setting in the
// two-layer cases to show that they override it.
TEST_F(Queries, RaycastHonoursMasksAndTheTriggerPolicy) {
    struct Case {
        const char* label;
        int mask;
        QueryTriggerInteraction triggers;
        bool globalHitsTriggers;
        const char* expected;  // name of the collider hit, or null
    };
    const int both = LayerMask::GetMask("Solid", "Volume");
    const Case cases[] = {
        {"both layers, global on", both, QueryTriggerInteraction::UseGlobal, true, "volume"},
        {"both layers, global off", both, QueryTriggerInteraction::UseGlobal, false, "solid"},
        {"both layers, ignore", both, QueryTriggerInteraction::Ignore, true, "solid"},
        {"both layers, collide", both, QueryTriggerInteraction::Collide, false, "volume"},
        {"solid layer only", LayerMask::GetMask("Solid"), QueryTriggerInteraction::Collide, true, "solid"},
        {"volume layer only", LayerMask::GetMask("Volume"), QueryTriggerInteraction::Ignore, true, nullptr},
        {"no layer", 0, QueryTriggerInteraction::Collide, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Set for each case, so that no case depends on what the one before it left behind.
        Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
        RaycastHit hit;
        const bool found = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, c.mask, c.triggers);
        EXPECT_EQ(found, c.expected != nullptr);
        // With no hit expected there is no collider to read a name from.
        if (c.expected) {
            EXPECT_EQ(hit.collider->name(), c.expected);
        }
        // The overload without a hit result has to agree with the one that fills it in.
        EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask, c.triggers), found);
    }
}

TEST_F(Queries, RaycastReportsPointNormalDistanceAndCollider) {
    RaycastHit hit;
    // The direction has length 2 on purpose: the distance must still come out as 9 m and not 4.5,
    // so it is measured in metres and not in multiples of the vector.
    ASSERT_TRUE(
        Physics::Raycast({0, 0.5f, 0}, {0, 0, 2}, hit, Physics::kInfinity, LayerMask::GetMask("Solid")));
    EXPECT_NEAR(hit.distance, 9, 1e-3f);
    EXPECT_TRUE(Vector3::Approximately(hit.point, {0, 0.5f, 9}, 1e-3f));
    EXPECT_TRUE(Vector3::Approximately(hit.normal, {0, 0, -1}, 1e-3f));
    EXPECT_EQ(hit.collider.Get(), solid);
    EXPECT_EQ(hit.transform(), &solid->transform());
    EXPECT_EQ(hit.collider->tag(), "Wall");
    // Too short, or pointing away: nothing.
    EXPECT_FALSE(Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, 8.9f, LayerMask::GetMask("Solid")));
    EXPECT_FALSE(Physics::Raycast({0, 0.5f, 0}, {0, 0, -1}, 100, LayerMask::GetMask("Solid")));
}

TEST_F(Queries, DefaultMaskSkipsTheIgnoreQueriesLayer) {
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Queries"), PhysicsWorld::kIgnoreQueriesLayer);
    solid->gameObject().SetLayer(PhysicsWorld::kIgnoreQueriesLayer);
    // The volume would otherwise be in the way of the ray that is expected to find nothing.
    volume->SetEnabled(false);
    // Brings the changes above into the queries without running a step.
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers));
}

TEST_F(Queries, ShapesAroundTheStartAreNotReported) {
    // Ray and sphere start inside the volume: the volume is skipped, the solid behind is found.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 100, Physics::kAllLayers,
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider.Get(), solid);
    // The sphere reaches from z = 3.1 to 4.1 and so already overlaps the volume, whose face is at
    // 4.
    ASSERT_TRUE(Physics::SphereCast({0, 0, 3.6f}, 0.5f, {0, 0, 1}, hit, 100, Physics::kAllLayers,
                                    QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider.Get(), solid);
    // The distance is how far the centre travels: it stops at 8.5, one radius short of the face,
    // after 4.9 m.
    EXPECT_NEAR(hit.distance, 9 - 0.5f - 3.6f, 2e-3f);
    EXPECT_NEAR(hit.point.z, 9, 2e-3f);
    EXPECT_TRUE(Vector3::Approximately(hit.normal, {0, 0, -1}, 1e-3f));
    // From just outside, the volume is the first thing the sphere meets.
    ASSERT_TRUE(Physics::SphereCast({0, 0, 3}, 0.5f, {0, 0, 1}, hit, 100, Physics::kAllLayers,
                                    QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider.Get(), volume);
    // The sphere's front starts at 3.5 and meets the face at 4.
    EXPECT_NEAR(hit.distance, 0.5f, 2e-3f);
}

TEST_F(Queries, RaycastAllReportsEachColliderOnceNearestFirst) {
    GameObject& mesh = app.CreateGameObject("panel");
    mesh.transform().SetPosition({0, 0, 7});
    // Two triangles facing -z (towards the ray), wound clockwise seen from there.
    mesh.AddComponent<MeshCollider>().SetTriangles({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}},
                                                   {0, 1, 2, 0, 2, 3});
    // The ray is off the line x = y, the edge that the panel's two triangles share, so it crosses
    // just one of them.
    const std::vector<RaycastHit> hits = Physics::RaycastAll(
        {0.2f, 0.1f, 0}, {0, 0, 1}, 100, Physics::kAllLayers, QueryTriggerInteraction::Collide);
    // One entry per collider, at distances 4, 7 and 9.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider.Get(), volume);
    EXPECT_EQ(hits[1].collider->name(), "panel");
    EXPECT_NEAR(hits[1].distance, 7, 1e-3f);
    EXPECT_EQ(hits[2].collider.Get(), solid);
    // Triangles are seen from the front only.
    EXPECT_FALSE(Physics::Raycast({0.2f, 0.1f, 8}, {0, 0, -1}, 0.9f, Physics::kAllLayers));
    EXPECT_TRUE(Physics::Raycast({0.2f, 0.1f, 6}, {0, 0, 1}, 2, Physics::kAllLayers));
}

TEST_F(Queries, OverlapsAndChecks) {
    // Low enough to stay clear of both boxes, whose undersides are at y = -1.
    Box("ground", {0, -3.5f, 0}, {40, 1, 40});  // top at y = -3
    struct Case {
        const char* label;
        // Ends of the capsule's inner segment. Equal ends stand for a sphere.
        Vector3 a, b;
        float radius;
        int mask;
        QueryTriggerInteraction triggers;
        std::vector<std::string> expected;  // sorted names
    };
    // The ground cases differ by centimetres: a lower end at -2.49 reaches down to -2.99 and
    // misses the floor at -3, while -2.6 reaches -3.1 and touches it. The sphere between the boxes
    // covers z = 6.5 to 7.5, inside the gap from 6 to 9.
    const Case cases[] = {
        {"inside the solid",
         {0, 0, 10},
         {0, 0, 10},
         0.2f,
         Physics::kAllLayers,
         QueryTriggerInteraction::Collide,
         {"solid"}},
        {"spanning both",
         {0, 0, 5},
         {0, 0, 10},
         0.5f,
         Physics::kAllLayers,
         QueryTriggerInteraction::Collide,
         {"solid", "volume"}},
        {"spanning both, no triggers",
         {0, 0, 5},
         {0, 0, 10},
         0.5f,
         Physics::kAllLayers,
         QueryTriggerInteraction::Ignore,
         {"solid"}},
        {"above the ground",
         {0, -2.49f, 0},
         {0, -1, 0},
         0.5f,
         Physics::kAllLayers,
         QueryTriggerInteraction::Collide,
         {}},
        {"reaching into the ground",
         {0, -2.6f, 0},
         {0, -1, 0},
         0.5f,
         Physics::kAllLayers,
         QueryTriggerInteraction::Collide,
         {"ground"}},
        {"volume layer only",
         {0, 0, 5},
         {0, 0, 10},
         0.5f,
         LayerMask::GetMask("Volume"),
         QueryTriggerInteraction::Collide,
         {"volume"}},
        {"between them",
         {0, 0, 7},
         {0, 0, 7},
         0.5f,
         Physics::kAllLayers,
         QueryTriggerInteraction::Collide,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> names;
        const bool sphere = c.a == c.b;
        std::vector<Collider*> found = sphere
                                           ? Physics::OverlapSphere(c.a, c.radius, c.mask, c.triggers)
                                           : Physics::OverlapCapsule(c.a, c.b, c.radius, c.mask, c.triggers);
        for (Collider* collider : found) names.push_back(collider->name());
        // Sorted so that the comparison does not depend on the order in which the query finds the
        // colliders.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected);
        // The yes-or-no query must agree with the list: true exactly when the list is not empty.
        const bool any = sphere ? Physics::CheckSphere(c.a, c.radius, c.mask, c.triggers)
                                : Physics::CheckCapsule(c.a, c.b, c.radius, c.mask, c.triggers);
        EXPECT_EQ(any, !c.expected.empty());
        // Starts with one null entry, which must not be counted when nothing is found. The case
        // that spans both shapes must report 2 although the buffer begins with a single element.
        // Sphere cases come through here too, as capsules of zero length.
        std::vector<Collider*> buffer{nullptr};
        EXPECT_EQ(Physics::OverlapCapsule(c.a, c.b, c.radius, buffer, c.mask, c.triggers),
                  int(c.expected.size()));
    }
}

TEST_F(Queries, SeeStaticMovesAfterTheStepOrASync) {
    Step();
    solid->transform().SetPosition({0, 0, 20});
    RaycastHit hit;
    // Moving a collider by its transform is not seen yet, so the ray still finds the old face at z
    // = 9.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask("Solid")));
    EXPECT_NEAR(hit.distance, 9, 1e-3f);
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask("Solid")));
    // Centre at 20 less half the depth of 2.
    EXPECT_NEAR(hit.distance, 19, 1e-3f);
    // A new size is seen at once.
    solid->SetSize({2, 2, 4});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask("Solid")));
    // The depth of 4 brings the face forward to 20 - 2 = 18, with no sync after SetSize.
    EXPECT_NEAR(hit.distance, 18, 1e-3f);
}

}  // namespace
