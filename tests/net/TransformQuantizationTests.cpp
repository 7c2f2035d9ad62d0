#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/TransformQuantization.h"

namespace {

// A fixed sequence of numbers in [0, 1) (no wall clock, no global seed).
struct Sequence {
    uint32_t state = 12345;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
};

engine::Vector3 RoundTrip(const engine::Vector3& p, const net::PositionRange& range, size_t& bytes) {
    net::Writer w;
    net::WriteQuantizedPosition(w, p, range);
    bytes = w.Size();
    net::Reader r(w.Data());
    engine::Vector3 out;
    EXPECT_TRUE(net::ReadQuantizedPosition(r, out, range));
    return out;
}

}  // namespace

TEST(TransformQuantizationTests, PositionsArriveWithinTheStatedErrorOfTheirRange) {
    struct Case {
        const char* name;
        net::PositionRange range;
        float statedError;  // what the header promises for it, metres
    };
    const Case cases[] = {
        {"default", {}, 0.0039063f},
        {"uneven", {{-10, 0, -3.5f}, {17, 5, 40}}, 43.5f / 131072},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.range.Valid()) << c.name;
        EXPECT_LE(c.range.MaxError(), c.statedError) << c.name;
        const engine::Vector3 extent = c.range.max - c.range.min;
        const engine::Vector3 last = c.range.min + extent * (65535.0f / 65536.0f);
        std::vector<engine::Vector3> points = {c.range.min, last, (c.range.min + c.range.max) * 0.5f};
        Sequence s;
        for (int i = 0; i < 2000; ++i)
            points.push_back(c.range.min +
                             engine::Vector3(extent.x * s.Next(), extent.y * s.Next(), extent.z * s.Next()) *
                                 (65535.0f / 65536.0f));
        for (const engine::Vector3& p : points) {
            ASSERT_TRUE(c.range.Contains(p)) << c.name;
            size_t bytes = 0;
            const engine::Vector3 q = RoundTrip(p, c.range, bytes);
            EXPECT_EQ(bytes, 6u);
            // A little float rounding on top of half a step.
            const float tolerance = c.range.MaxError() * 1.01f + 1e-6f;
            EXPECT_LE(std::fabs(q.x - p.x), tolerance) << c.name << " x " << p.x;
            EXPECT_LE(std::fabs(q.y - p.y), tolerance) << c.name << " y " << p.y;
            EXPECT_LE(std::fabs(q.z - p.z), tolerance) << c.name << " z " << p.z;
        }
    }

    // Whole and half metres land exactly in the default range; what lies outside is not quantised.
    const net::PositionRange range;
    size_t bytes = 0;
    EXPECT_EQ(RoundTrip({5, -0.5f, 100}, range, bytes), engine::Vector3(5, -0.5f, 100));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const engine::Vector3& outside : {engine::Vector3(256, 0, 0), engine::Vector3(0, -256.01f, 0),
                                           engine::Vector3(0, 0, 1e9f), engine::Vector3(nan, 0, 0)})
        EXPECT_FALSE(range.Contains(outside)) << outside.x << " " << outside.y << " " << outside.z;
    EXPECT_FALSE((net::PositionRange{{0, 0, 0}, {1, 0, 1}}).Valid());
    EXPECT_FALSE((net::PositionRange{{0, 0, 0}, {1, nan, 1}}).Valid());
    // A short read fails.
    const uint8_t five[5] = {};
    net::Reader shortReader(five);
    engine::Vector3 out;
    EXPECT_FALSE(net::ReadQuantizedPosition(shortReader, out, range));
}

TEST(TransformQuantizationTests, RotationsArriveWithinTheStatedAngle) {
    const float h = std::sqrt(0.5f);
    std::vector<engine::Quaternion> rotations = {
        engine::Quaternion::identity(),
        {0, 0, 0, -1},  // the same rotation, largest component negative
        {1, 0, 0, 0},   // half turns about each axis
        {0, -1, 0, 0},
        {0, 0, 1, 0},
        {0.5f, 0.5f, 0.5f, 0.5f},  // no single largest component
        {-0.5f, 0.5f, -0.5f, 0.5f},
        {h, 0, 0, h},  // two largest components at the limit of the small ones
        {0, -h, h, 0},
        {0, 0, 0, 2},  // not normalised
    };
    Sequence s;
    for (int i = 0; i < 5000; ++i)
        rotations.push_back(
            engine::Quaternion::Euler(s.Next() * 360 - 180, s.Next() * 360 - 180, s.Next() * 360 - 180));
    float worst = 0;
    for (const engine::Quaternion& q : rotations) {
        const engine::Quaternion r = net::UnpackRotation(net::PackRotation(q));
        EXPECT_NEAR(engine::Quaternion::Dot(r, r), 1, 1e-5);
        const float angle = engine::Quaternion::Angle(q.normalized(), r);
        worst = std::max(worst, angle);
        EXPECT_LE(angle, net::kPackedRotationMaxErrorDegrees)
            << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
    EXPECT_GT(worst, 0.0f);  // the rotations were in fact packed with a loss
}
