/*
 * Drives SpawnSearch without a scene: random draws supply the candidate points, and a fake
 * SpawnQueries answers the ground ray and the overlap test. A try casts a ray down from its
 * candidate, judges the tag it hit, and only then tests a capsule for overlaps. The fake records
 * what it was asked, so the tests check the geometry passed to it as well as the result returned.
 * Tries that fail count towards the total too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "game/match/SpawnSearch.h"

namespace {

// A flat floor at height 0 whose tag at a point the test decides, and a count of overlaps per try.
struct ScriptedFloor : SpawnQueries {
    std::function<std::string(const engine::Vector3&)> tagAt = [](const engine::Vector3&) {
        return "Untagged";
    };
    std::vector<int> overlaps;  // per overlap test, 0 when the script is exhausted
    std::vector<engine::Vector3> rayOrigins;
    std::vector<std::pair<engine::Vector3, engine::Vector3>> capsules;
    float radius = 0;

    // Reports a hit at height 0 whatever the origin's height, so a spot's height depends only on
    // the search's ground offset.
    bool RaycastDown(const engine::Vector3& origin, RayHit& hit) override {
        rayOrigins.push_back(origin);
        hit.hasCollider = true;
        hit.pointY = 0;
        hit.tag = tagAt(origin);
        return true;
    }
    // Takes its answers from the front of the script, one per call; radius keeps only the latest
    // call's value.
    int OverlapCapsule(const engine::Vector3& a, const engine::Vector3& b, float r) override {
        capsules.push_back({a, b});
        radius = r;
        if (overlaps.empty()) return 0;
        int n = overlaps.front();
        overlaps.erase(overlaps.begin());
        return n;
    }
};

TEST(SpawnSearch, CandidatesReachOneUnitPastTheUpperCorner) {
    engine::Random random;
    // Three draws make one candidate, so this scripts two tries: all 0 gives the lower corner, all
    // 1 the far end.
    random.Script({0, 0, 0, 1, 1, 1});
    ScriptedFloor floor;
    // The range is the upper corner plus 1 on each axis: a draw of 1 gives x = 0 + 1 * (4 + 1 - 0)
    // = 5 and y = 10 + 1 * (10 + 1 - 10) = 11.
    SpawnSearch search({0, 10, 0}, {4, 10, 4}, 1, SpawnCapsule{{0, 1, 0}, 2, 0.5f});
    EXPECT_EQ(search.Try(random, floor), SpawnSearch::Result::Valid);
    EXPECT_EQ(search.Try(random, floor), SpawnSearch::Result::Valid);
    ASSERT_EQ(floor.rayOrigins.size(), 2u);
    EXPECT_EQ(floor.rayOrigins[0], engine::Vector3(0, 10, 0));
    EXPECT_EQ(floor.rayOrigins[1], engine::Vector3(5, 11, 5));

    // Unscripted draws stay inside [0, 5] and start between heights 10 and 11.
    for (int i = 0; i < 200; ++i) search.Try(random, floor);
    for (const auto& o : floor.rayOrigins) {
        EXPECT_GE(o.x, 0);
        EXPECT_LE(o.x, 5);
        EXPECT_GE(o.z, 0);
        EXPECT_LE(o.z, 5);
        EXPECT_GE(o.y, 10);
        EXPECT_LE(o.y, 11);
    }
    // 2 scripted tries plus 200 unscripted ones.
    EXPECT_EQ(search.tries(), 202);
}

TEST(SpawnSearch, RejectsPlayersNonSpawnAreasAndOverlapsThenAccepts) {
    engine::Random random;
    ScriptedFloor floor;
    int call = 0;
    const std::vector<std::string> tags = {"Other Player", "Non Spawn Area", "Untagged", "Untagged"};
    // One tag is used up per ray, so a fifth try would index past the end of the list.
    floor.tagAt = [&](const engine::Vector3&) { return tags[call++]; };
    // Read by the third and fourth tries, as the first two are turned down by their tag.
    floor.overlaps = {2, 0};
    SpawnSearch search({0, 5, 0}, {1, 5, 1}, 1, SpawnCapsule{{0, 1, 0}, 2, 0.5f});

    EXPECT_EQ(search.Try(random, floor), SpawnSearch::Result::NotAllowed);
    EXPECT_EQ(search.Try(random, floor), SpawnSearch::Result::NotAllowed);
    EXPECT_TRUE(floor.capsules.empty()) << "rejected spots need no overlap test";
    EXPECT_EQ(search.Try(random, floor), SpawnSearch::Result::Overlapping);
    EXPECT_EQ(search.overlapCount(), 2);
    EXPECT_EQ(search.Try(random, floor), SpawnSearch::Result::Valid);
    EXPECT_EQ(search.tries(), 4);

    // Spot: hit height 0 + offset 1; capsule centre 1 above it, ends half the height (1) below/above.
    EXPECT_FLOAT_EQ(search.spot().y, 1);
    ASSERT_EQ(floor.capsules.size(), 2u);
    // The centre is at 1 + 1 = 2, so the ends are 2 - 1 = 1 and 2 + 1 = 3; the 0.5 radius does not
    // shorten them.
    EXPECT_FLOAT_EQ(floor.capsules[1].first.y, 1);
    EXPECT_FLOAT_EQ(floor.capsules[1].second.y, 3);
    EXPECT_FLOAT_EQ(floor.capsules[1].first.x, search.spot().x);
    EXPECT_FLOAT_EQ(floor.radius, 0.5f);
}

TEST(SpawnSearch, NoGroundIsAFailedTry) {
    struct Void : SpawnQueries {
        bool RaycastDown(const engine::Vector3&, RayHit&) override { return false; }
        int OverlapCapsule(const engine::Vector3&, const engine::Vector3&, float) override { return 0; }
    } nothing;
    engine::Random random;
    SpawnSearch search({0, 0, 0}, {1, 1, 1}, 1, {});
    EXPECT_EQ(search.Try(random, nothing), SpawnSearch::Result::NoHit);
    EXPECT_EQ(search.tries(), 1);
}

TEST(SpawnSearch, PositionFormat) {
    EXPECT_EQ(FormatSpawnPosition({1, 2.5f, -3.127f}), "(1.00, 2.50, -3.13)");
}

}  // namespace
