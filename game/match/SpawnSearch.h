#pragma once

#include <string>

#include "engine/math/Vector3.h"

namespace engine {
class Random;
}

// What a spawn search asks of the scene's physics. The match manager answers with the engine's
// queries; tests answer with a scripted floor.
class SpawnQueries {
public:
    struct RayHit {
        bool hasCollider = false;
        float pointY = 0;  // height of the hit point
        std::string tag;   // tag of the collider's object
    };

    virtual ~SpawnQueries() = default;
    // A ray straight down from `origin`, of unlimited length, against the default query layers.
    // False when nothing was hit.
    virtual bool RaycastDown(const engine::Vector3& origin, RayHit& hit) = 0;
    // Number of colliders on the default query layers overlapping the capsule whose end-sphere
    // centres are `point0` and `point1`.
    virtual int OverlapCapsule(const engine::Vector3& point0, const engine::Vector3& point1,
                               float radius) = 0;
};

// The character template's capsule, as its controller describes it.
struct SpawnCapsule {
    engine::Vector3 center;
    float height = 2;
    float radius = 0.5f;
};

// One free-spot search over a box: one try per call (the match manager calls it once a frame), with
// no limit on the number of tries. The ranges reach one unit past the upper corner on each axis.
class SpawnSearch {
public:
    enum class Result { NoHit, NotAllowed, Overlapping, Valid };

    SpawnSearch(const engine::Vector3& point1, const engine::Vector3& point2, float heightOffset,
                const SpawnCapsule& capsule);

    // Draws a candidate (x, then y, then z) and tests it. The try is counted whatever its result.
    Result Try(engine::Random& random, SpawnQueries& queries);

    const engine::Vector3& spot() const { return spot_; }  // the latest candidate spot
    int tries() const { return tries_; }
    int overlapCount() const { return overlapCount_; }  // colliders found by the latest overlap test

private:
    engine::Vector3 min_, max_;
    float heightOffset_;
    SpawnCapsule capsule_;
    engine::Vector3 spot_;
    int tries_ = 0;
    int overlapCount_ = 0;
    SpawnQueries::RayHit hit_;  // reused between tries
};

// "(x.xx, y.yy, z.zz)", the way positions appear in the match diagnostics.
std::string FormatSpawnPosition(const engine::Vector3& v);
