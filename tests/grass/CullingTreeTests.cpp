#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/render/FrustumPlanes.h"
#include "game/grass/CullingTreeNode.h"

using engine::Bounds;
using engine::FrustumPlanes;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

namespace {

FrustumPlanes Frustum(Vector3 position, Vector3 forward, float fov, float nearPlane, float farPlane) {
    const Matrix4x4 view =
        Matrix4x4::TRS({}, Quaternion::identity(), {1, 1, -1}) *
        Matrix4x4::TRS(position, Quaternion::LookRotation(forward), Vector3::one()).inverse();
    return engine::CalculateFrustumPlanes(Matrix4x4::Perspective(fov, 16.0f / 9.0f, nearPlane, farPlane) *
                                          view);
}

// Planes of an empty volume around nothing: every box is behind the first one.
FrustumPlanes Nowhere() {
    FrustumPlanes planes{};
    for (auto& plane : planes) plane = {{0, 1, 0}, -1e9f};
    return planes;
}

FrustumPlanes Everywhere() {
    FrustumPlanes planes{};
    for (auto& plane : planes) plane = {{0, 1, 0}, 1e9f};
    return planes;
}

// Whether some plane has all eight corners of the box outside: computed from the corners, apart from
// the tree's own test.
bool WhollyBehindOnePlane(const FrustumPlanes& planes, const Bounds& box) {
    for (const auto& plane : planes) {
        bool allOut = true;
        for (int corner = 0; corner < 8 && allOut; ++corner) {
            const Vector3 p{corner & 1 ? box.max().x : box.min().x, corner & 2 ? box.max().y : box.min().y,
                            corner & 4 ? box.max().z : box.min().z};
            allOut = plane.GetDistanceToPoint(p) < 0;
        }
        if (allOut) return true;
    }
    return false;
}

bool Inside(const FrustumPlanes& planes, Vector3 p) {
    return std::all_of(planes.begin(), planes.end(),
                       [&](const auto& plane) { return plane.GetDistanceToPoint(p) >= 0; });
}

std::vector<int32_t> Query(const CullingTreeNode& tree, const FrustumPlanes& planes,
                           std::vector<Bounds>* boxes = nullptr) {
    std::vector<Bounds> found;
    std::vector<int32_t> indices;
    tree.RetrieveLeaves(planes, found, indices);
    if (boxes) *boxes = found;
    return indices;
}

}  // namespace

TEST(CullingTree, ShapeAndChildBoxesAlternateBetweenEightAndFourWaySplits) {
    const Bounds root({0, 0, 0}, {8, 4, 8});
    struct Case {
        int depth;
        size_t leaves;
        float leafHeight;
    } cases[] = {{-1, 1, 4}, {0, 1, 4}, {1, 8, 2}, {2, 32, 2}, {3, 256, 1}, {4, 1024, 1}};
    for (const Case& c : cases) {
        const CullingTreeNode tree(root, c.depth);
        std::vector<const CullingTreeNode*> leaves;
        tree.RetrieveAllLeaves(leaves);
        EXPECT_EQ(leaves.size(), c.leaves) << "depth " << c.depth;
        for (const auto* leaf : leaves)
            EXPECT_FLOAT_EQ(leaf->m_bounds.size().y, c.leafHeight) << "depth " << c.depth;
    }
    // Child order: lower layer first, within a layer (-x,-z), (+x,+z), (-x,+z), (+x,-z).
    const CullingTreeNode eight(root, 1);
    const Vector3 expected[] = {{-2, -1, -2}, {2, -1, 2}, {-2, -1, 2}, {2, -1, -2},
                                {-2, 1, -2},  {2, 1, 2},  {-2, 1, 2},  {2, 1, -2}};
    ASSERT_EQ(eight.children.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(eight.children[i].m_bounds.center, expected[i]) << i;
        EXPECT_EQ(eight.children[i].m_bounds.size(), Vector3(4, 2, 4)) << i;
    }
    // A 4-way node keeps the full height of its box.
    const CullingTreeNode four(root, 2);
    ASSERT_EQ(four.children.size(), 4u);
    for (const auto& child : four.children) {
        EXPECT_EQ(child.m_bounds.center.y, 0);
        EXPECT_EQ(child.m_bounds.size(), Vector3(4, 4, 4));
        EXPECT_EQ(child.children.size(), 8u);
    }
}

TEST(CullingTree, FilingTakesTheFirstChildOnSharedFacesAndRejectsPointsOutside) {
    CullingTreeNode tree(Bounds({0, 0, 0}, {8, 4, 8}), 1);
    struct Case {
        Vector3 point;
        int child;  // -1: filed nowhere
    } cases[] = {
        {{0, 0, 0}, 0},        // the centre lies on every child's corner: the first child takes it
        {{1, 1, -1}, 7},       // (+x, -z) of the upper layer
        {{2, -1, 0}, 1},       // on the face between (+x,+z) and (+x,-z): (+x,+z) comes first
        {{2, 0, 2}, 1},        // on the face between the layers: the lower layer comes first
        {{4, 2, 4}, 5},        // the outer corner is inside (faces included)
        {{4.001f, 0, 0}, -1},  // just outside the root
        {{0, -3, 0}, -1},
    };
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i)
        EXPECT_EQ(tree.FindLeaf(cases[i].point, i), cases[i].child >= 0) << i;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        for (size_t c = 0; c < tree.children.size(); ++c) {
            const auto& held = tree.children[c].grassIDHeld;
            const bool here = std::find(held.begin(), held.end(), i) != held.end();
            EXPECT_EQ(here, static_cast<int>(c) == cases[i].child) << "point " << i << " child " << c;
        }
    }
}

TEST(CullingTree, DepthZeroIsOneLeafReturningAllOrNothing) {
    CullingTreeNode tree(Bounds({0, 0, 0}, {2, 2, 2}), 0);
    for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(tree.FindLeaf({0.1f * static_cast<float>(i), 0, 0}, i));
    tree.ClearEmpty();
    EXPECT_EQ(Query(tree, Everywhere()), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(Query(tree, Nowhere()).empty());
}

TEST(CullingTree, PruningLeavesEmptyRegionsOutOfQueries) {
    CullingTreeNode tree(Bounds({0, 0, 0}, {100, 10, 100}), 3);
    ASSERT_TRUE(tree.FindLeaf({-40, -1, -40}, 0));
    ASSERT_TRUE(tree.FindLeaf({-41, -2, -39}, 1));
    EXPECT_FALSE(tree.ClearEmpty());
    std::vector<const CullingTreeNode*> leaves;
    tree.RetrieveAllLeaves(leaves);
    EXPECT_EQ(leaves.size(), 1u);

    // A camera over the empty far corner, looking down at it.
    std::vector<Bounds> boxes;
    EXPECT_TRUE(Query(tree, Frustum({40, 20, 40}, {0, -1, 0.01f}, 30, 0.3f, 30), &boxes).empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Query(tree, Everywhere(), &boxes), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(boxes.size(), 1u);

    CullingTreeNode empty(Bounds({0, 0, 0}, {1, 1, 1}), 2);
    EXPECT_TRUE(empty.ClearEmpty());
    EXPECT_TRUE(empty.children.empty());
}

// The gathered indices against a brute-force check over every point: each point in a leaf that no
// single plane hides is returned exactly once, in leaf order and filing order, nothing else is, and
// every point inside the frustum is among them.
TEST(CullingTree, GatheringMatchesABruteForceCheckOverCameras) {
    std::mt19937 rng(20);
    std::uniform_real_distribution<float> unit(0, 1);
    const Bounds root({0, 5, 0}, {100, 10, 100});
    std::vector<Vector3> points;
    for (int i = 0; i < 4000; ++i)
        points.push_back({unit(rng) * 100 - 50, unit(rng) * 10, unit(rng) * 100 - 50});
    points.push_back({-50, 0, -50});  // on the root's outer corner

    struct Camera {
        Vector3 position, forward;
        float fov, nearPlane, farPlane;
    };
    std::vector<Camera> cameras = {
        {{0, 2, 0}, {0, 0, 1}, 60, 0.3f, 125},          // in the middle, looking along +z
        {{0, 50, 0}, {0, -1, 0.001f}, 90, 1, 200},      // high above, looking down over everything
        {{-80, 5, -80}, {1, 0, 1}, 40, 0.3f, 60},       // outside a corner, looking in, short range
        {{0, 5, 0}, {0, 0, -1}, 10, 0.3f, 30},          // narrow and short
        {{200, 5, 0}, {1, 0, 0}, 60, 0.3f, 125},        // looking away from the map
        {{0, -20, 0}, {0, -1, 0.001f}, 60, 0.3f, 125},  // under the map, looking further down
    };
    for (int i = 0; i < 40; ++i)
        cameras.push_back({{unit(rng) * 160 - 80, unit(rng) * 30 - 5, unit(rng) * 160 - 80},
                           {unit(rng) * 2 - 1, unit(rng) * 2 - 1, unit(rng) * 2 - 1},
                           20 + unit(rng) * 80,
                           0.3f,
                           5 + unit(rng) * 150});

    for (int depth : {1, 2, 3, 4}) {
        CullingTreeNode tree(root, depth);
        for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i)
            ASSERT_TRUE(tree.FindLeaf(points[static_cast<size_t>(i)], i));
        std::vector<const CullingTreeNode*> leafNodes;
        tree.RetrieveAllLeaves(leafNodes);
        std::vector<CullingTreeNode> leaves;  // copies: pruning moves the nodes
        for (const auto* leaf : leafNodes) leaves.push_back(*leaf);
        tree.ClearEmpty();
        for (size_t c = 0; c < cameras.size(); ++c) {
            const Camera& cam = cameras[c];
            const FrustumPlanes planes =
                Frustum(cam.position, cam.forward, cam.fov, cam.nearPlane, cam.farPlane);
            std::vector<int32_t> expected;
            for (const auto& leaf : leaves)
                if (!WhollyBehindOnePlane(planes, leaf.m_bounds))
                    expected.insert(expected.end(), leaf.grassIDHeld.begin(), leaf.grassIDHeld.end());
            const std::vector<int32_t> got = Query(tree, planes);
            EXPECT_EQ(got, expected) << "depth " << depth << " camera " << c;
            const std::set<int32_t> returned(got.begin(), got.end());
            for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i)
                if (Inside(planes, points[static_cast<size_t>(i)]))
                    ASSERT_TRUE(returned.count(i))
                        << "visible point " << i << " depth " << depth << " camera " << c;
        }
    }
}
