/*
 * Looks for a free standing place by dropping a ray from a random point in the box and testing the
 * character's capsule where it lands. Each try ends at the first failed test, and the caller
 * repeats until Valid.
 */
#include "game/match/SpawnSearch.h"

#include <cstdio>

#include "engine/Random.h"

SpawnSearch::SpawnSearch(const engine::Vector3& point1, const engine::Vector3& point2, float heightOffset,
                         const SpawnCapsule& capsule)
    : min_(point1), max_(point2), heightOffset_(heightOffset), capsule_(capsule) {}

SpawnSearch::Result SpawnSearch::Try(engine::Random& random, SpawnQueries& queries) {
    ++tries_;
    // Cleared so that a try ending before the overlap test doesn't report the previous count.
    overlapCount_ = 0;
    const float x = random.Range(min_.x, max_.x + 1);
    const float y = random.Range(min_.y, max_.y + 1);
    const float z = random.Range(min_.z, max_.z + 1);
    hit_ = {};
    if (!queries.RaycastDown(engine::Vector3(x, y, z), hit_) || !hit_.hasCollider) return Result::NoHit;
    // Set before the tag test, so a refused spot can still be read; after NoHit, spot() keeps the
    // earlier candidate.
    spot_ = engine::Vector3(x, hit_.pointY + heightOffset_, z);
    // Never on another player's character, nor inside a volume the map keeps clear.
    if (hit_.tag == "Other Player" || hit_.tag == "Non Spawn Area") return Result::NotAllowed;
    const engine::Vector3 centre = spot_ + capsule_.center;
    // With the default height of 2 the end centres lie 1 above and 1 below the capsule's centre.
    const engine::Vector3 half(0, capsule_.height * 0.5f, 0);
    overlapCount_ = queries.OverlapCapsule(centre - half, centre + half, capsule_.radius);
    return overlapCount_ > 0 ? Result::Overlapping : Result::Valid;
}

std::string FormatSpawnPosition(const engine::Vector3& v) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buffer;
}
