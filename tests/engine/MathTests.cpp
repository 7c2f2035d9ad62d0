/*
 * Pins down the conventions of the engine's math types: angle wrapping, the left-handed axes, the
 * Euler order, column-major matrices, colour strings and rectangle edges. Most tests run a table
 * of cases through one function and stream the inputs into the failure message. Results that pick
 * up rounding go through Near, which compares by distance, or SameRotation, which compares by
 * angle, while plain equality is kept for values expected to match outright. The PrintTo overloads
 * give both helpers and the gtest macros readable values.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

// Readable failure messages for the math types.
void PrintTo(const Vector2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
// gtest finds PrintTo through argument-dependent lookup, so these overloads have to sit in the
// namespace of the types they print. In an unnamed namespace they would not be picked up.
void PrintTo(const Vector3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
// Prints the components in the order x, y, z, w, the same order the four-value constructor is
// given in this document's tests.
void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace engine

namespace {

using engine::Color;
using engine::Color32;
using engine::ColorUtility;
using engine::Mathf;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Absolute tolerance, not relative: tests with larger values or longer calculations pass a wider
// one of their own.
constexpr float kTol = 1e-4f;

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tol = kTol) {
    // Written as "within tolerance passes", so a NaN distance compares false and ends in the
    // failure branch.
    if (Vector3::Distance(actual, expected) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual) << ", expected "
                                         << ::testing::PrintToString(expected);
}

// Same rotation: q and -q count as equal here, unlike operator==.
::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected,
                                        float toleranceDegrees = 0.01f) {
    // The angle is kept in a variable because the failure message reports it too. As in Near, a
    // NaN here fails the check.
    const float angle = Quaternion::Angle(actual, expected);
    if (angle <= toleranceDegrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << ::testing::PrintToString(actual) << ", expected "
           << ::testing::PrintToString(expected) << " (" << angle << " deg apart)";
}

// ---- Mathf ----

TEST(MathfTest, DeltaAngleTakesTheShortWayRound) {
    struct Case {
        float current, target, expected;
    };
    // The result lies in (-180, 180]. From 10 to 350 the plain difference is 340, which wraps to
    // -20. A half turn comes out as +180 whichever sign the target has, and 181 is the first whole
    // degree that flips to the other side, -179. Whole turns drop out: 1080.5 to 0 leaves -0.5.
    const std::vector<Case> cases = {
        {10, 350, -20}, {350, 10, 20},  {0, 180, 180}, {0, -180, 180},      {0, 540, 180},
        {0, 181, -179}, {-720, 30, 30}, {90, 90, 0},   {1080.5f, 0, -0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.expected, kTol)
            << c.current << " -> " << c.target;
}

TEST(MathfTest, MoveTowardsStopsAtTheTarget) {
    struct Case {
        float current, target, maxDelta, expected;
    };
    // Both directions are covered, each with a step that falls short and one that would pass the
    // target. The {5, 5, 1} row shows that a value already at its target stays put.
    const std::vector<Case> cases = {
        {0, 10, 3, 3},
        {0, 10, 20, 10},
        {10, 0, 3, 7},
        {10, 0, 30, 0},
        {5, 5, 1, 5},
        // A negative step moves away from the target.
        {0, 10, -2, -2},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Mathf::MoveTowards(c.current, c.target, c.maxDelta), c.expected)
            << c.current << " -> " << c.target << " by " << c.maxDelta;
}

TEST(MathfTest, AngleHelpersWrapAroundTheCircle) {
    // The short way from 350 to 10 is +20, so a step of 5 gives 355. The opposite direction below
    // is -20, and 10 goes down to 5.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10);  // reaches the target, not 370
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(10, 350, 5), 5);
    // Half of the +20 difference is added to the start: 350 + 10 = 360, which is left as 360 and
    // not turned into 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 2.0f), 370);  // t is clamped, the result is not wrapped
    // Repeat maps into [0, length): -1 comes back as 359, unlike fmod, which would keep the sign,
    // and an exact multiple such as 720 gives 0, not 360.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 360), 359);
    EXPECT_FLOAT_EQ(Mathf::Repeat(720, 360), 0);
    // With length 2 the value climbs to 2 and falls back to 0 over a period of 4. At 3 it is one
    // unit into the descent, giving 1, and 5 is one unit into the next climb, also 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3, 2), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(5, 2), 1);
}

TEST(MathfTest, ScalarEdgeCases) {
    // Zero counts as positive, so Sign returns 1 or -1 here and callers cannot use it to detect
    // zero.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
    // Equal ends leave no range to divide by, and the agreed answer is 0.
    EXPECT_EQ(Mathf::InverseLerp(2, 2, 5), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    // 30 lies at twice the range from 10 to 20, but the result is clamped to 1.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-0.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 2.0f), 10);
    // Halves go to the even neighbour.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    // Together with 2.5 going to 2, this separates rounding to even from always rounding halves
    // down or up.
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
    // Floor goes towards minus infinity, where a plain cast to int would truncate -0.5 to 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    // As a float, 1 + 1e-7 becomes the next representable value above 1, so this is the smallest
    // possible difference and still counts as equal.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
}

TEST(MathfTest, SmoothDampApproachesWithoutOvershootAndHonoursMaxSpeed) {
    float value = 0;
    float velocity = 0;
    float previous = value;
    for (int frame = 0; frame < 300; ++frame) {
        // SmoothDamp updates velocity through the reference, and the same variable has to be
        // passed back in on the next frame. 300 frames at 1/60 second cover 5 seconds, against a
        // smoothing time of 0.3.
        value = Mathf::SmoothDamp(value, 10, velocity, 0.3f, 1.0f / 60.0f);
        ASSERT_LE(value, 10.0f) << "overshoot at frame " << frame;
        // Together with the overshoot check this demands a steady climb, not just a correct end
        // value. ASSERT stops at the first bad frame instead of reporting the rest.
        ASSERT_GE(value, previous) << "moved backwards at frame " << frame;
        previous = value;
    }
    EXPECT_NEAR(value, 10, 1e-3f);

    float capped = 0;
    // Velocity carries over between calls, so the leftover from the first run is cleared before a
    // new motion starts.
    velocity = 0;
    for (int frame = 0; frame < 10; ++frame)
        capped = Mathf::SmoothDamp(capped, 100, velocity, 0.1f, 0.1f, 2.0f);
    EXPECT_LE(capped, 2.0f * 1.0f + kTol);  // 1 second at 2 units per second at most

    // Arriving fast, a long frame would carry it past the target: it stops there instead.
    velocity = 50;
    // At 50 units per second a 0.1 second frame could cover 5 units, while the target is only 1
    // away. The value must land exactly on 1, and velocity must be cleared so that the next frame
    // does not push on.
    EXPECT_EQ(Mathf::SmoothDamp(0, 1, velocity, 0.3f, 0.1f), 1);
    EXPECT_EQ(velocity, 0);

    // A non-zero starting velocity makes the check meaningful: a frame of zero length must leave
    // it at 3 as well as keep the position at 4.
    velocity = 3;
    EXPECT_EQ(Mathf::SmoothDamp(4, 10, velocity, 0.3f, 0), 4);  // no time, no movement
    EXPECT_EQ(velocity, 3);
}

// ---- Vectors ----

TEST(VectorTest, CrossIsLeftHanded) {
    // The three cyclic pairs produce one axis each, so together they check the sign of every
    // component. Swapping the arguments of a cross product negates it.
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
}

TEST(VectorTest, NormalizedIsZeroForTinyVectors) {
    // A length of 1e-6 is treated as zero. Dividing by it would blow up rounding noise into a
    // full-length direction, so callers must expect a zero vector back.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());
    EXPECT_EQ(Vector2(0, 0).normalized(), Vector2::zero());
    EXPECT_TRUE(Near(Vector3(3, 0, 4).normalized(), {0.6f, 0, 0.8f}));
    // Normalize changes the vector in place, whereas normalized() above returns a new one.
    Vector3 v(0, -5, 0);
    v.Normalize();
    EXPECT_EQ(v, Vector3::down());
}

TEST(VectorTest, ConversionsAndIndexing) {
    const Vector3 widened(Vector2(1, 2), 3);
    EXPECT_EQ(widened, Vector3(1, 2, 3));
    // Going from three components to two drops z.
    EXPECT_EQ(Vector2(widened), Vector2(1, 2));
    EXPECT_EQ(Vector3(Vector4(Vector3(4, 5, 6), 1)), Vector3(4, 5, 6));
    Vector3 v;
    // Indexing returns a reference into the vector, so writing through index 2 changes z.
    v[2] = 7;
    EXPECT_EQ(v.z, 7);
    EXPECT_EQ(2.0f * Vector3(1, 2, 3), Vector3(2, 4, 6));
}

TEST(VectorTest, AnglesBetweenVectors) {
    struct Case {
        Vector3 from, to;
        float unsignedDeg, signedAboutUp;
    };
    // The sign is seen about the up axis: forward to right is positive, forward to left negative.
    // A half turn has no preferred side and is expected as +180. A zero vector has no direction,
    // and both angles are then 0.
    const std::vector<Case> cases = {
        {Vector3::forward(), Vector3::right(), 90, 90},  {Vector3::forward(), Vector3::left(), 90, -90},
        {Vector3::forward(), Vector3::back(), 180, 180}, {Vector3::forward(), Vector3(1, 0, 1), 45, 45},
        {Vector3::zero(), Vector3::right(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.unsignedDeg, 1e-3f);
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::up()), c.signedAboutUp, 1e-3f);
    }
    // In 2D the positive direction is from right to up, that is, counter-clockwise with y pointing
    // up.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90, 1e-3f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90, 1e-3f);
}

TEST(VectorTest, ProjectionReflectionAndClamping) {
    // The axis is deliberately not unit length. The dot product is 8 and the squared axis length
    // 4, so the axis is scaled by 2, giving {0, 4, 0}. A version that assumed a unit axis would
    // return {0, 16, 0}.
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0}));
    EXPECT_EQ(Vector3::Project({3, 4, 5}, Vector3::zero()), Vector3::zero());
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::up()), {3, 0, 5}));
    // The normal part of {1, -1, 0} is -1 along up. Subtracting it twice flips y and leaves x
    // alone.
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 0, 10}, 2), {0, 0, 2}));
    // A vector already within the limit is returned as it was, not stretched to length 2.
    EXPECT_EQ(Vector3::ClampMagnitude({0, 1, 0}, 2), Vector3(0, 1, 0));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 3, 4}), Vector3(2, 6, 12));
    // Min and Max work per component, so the result can mix both inputs: x comes from the first
    // vector here and y from the second.
    EXPECT_EQ(Vector3::Min({1, 5, 3}, {2, 4, 3}), Vector3(1, 4, 3));
    EXPECT_EQ(Vector3::Max({1, 5, 3}, {2, 4, 3}), Vector3(2, 5, 3));
}

TEST(VectorTest, MoveTowardsDoesNotOvershoot) {
    struct Case {
        Vector3 current, target;
        float maxDistance;
        Vector3 expected;
    };
    // {0, 3, 4} is exactly 5 away, which tests a step equal to the distance. In the last row the
    // distance is 0, so there is no direction to divide out and the point must simply stay.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, 30, {10, 0, 0}},
        {{0, 0, 0}, {0, 3, 4}, 5, {0, 3, 4}},
        {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(Vector3::MoveTowards(c.current, c.target, c.maxDistance), c.expected));
    // The 2D result is widened to a Vector3 with z = 0 so that Near can compare it.
    EXPECT_TRUE(Near(Vector3(Vector2::MoveTowards({0, 0}, {0, 10}, 4)), {0, 4, 0}));
}

TEST(VectorTest, SlerpInterpolatesDirectionAndLength) {
    // The ends have lengths 1 and 3, so this test can tell a blend of direction and length from
    // one that only turns.
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward(), Vector3::right() * 3, 0), Vector3::forward()));
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward(), Vector3::right() * 3, 1), Vector3::right() * 3));
    // Halfway: 45 degrees round, length 2.
    const float s = 2.0f * 0.70710678f;
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward(), Vector3::right() * 3, 0.5f), {s, 0, s}));
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward(), Vector3::right(), 7), Vector3::right()));  // clamped
    // Opposite directions still turn through a perpendicular and keep unit length.
    const Vector3 half = Vector3::Slerp(Vector3::forward(), Vector3::back(), 0.5f);
    // A straight blend of forward and back would pass through zero at the midpoint. Length 1 and a
    // zero dot product with forward show that the vector swings round instead, without fixing
    // which perpendicular is used.
    EXPECT_NEAR(half.magnitude(), 1, kTol);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::forward()), 0, kTol);
    // A zero end falls back to a straight line.
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::zero(), Vector3::up() * 2, 0.5f), Vector3::up()));
}

TEST(VectorTest, RotateTowardsLimitsTurnAndLengthChange) {
    // RotateTowards takes its turn limit in radians, while Vector3::Angle reports degrees, hence
    // the conversions in this test.
    const float quarter = 90 * Mathf::Deg2Rad;
    // Turn limited to 30 degrees, length limited to +1.
    const Vector3 r =
        Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 5, 30 * Mathf::Deg2Rad, 1);
    // The length starts at 1 and heads for 5, but may change by at most 1, which gives 2.
    EXPECT_NEAR(r.magnitude(), 2, kTol);
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), r), 30, 1e-2f);
    // Angle is unsigned, so this check is what shows the turn went towards right and not away from
    // it.
    EXPECT_GT(r.x, 0);
    // Enough of both: lands exactly on the target.
    EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 5, quarter * 2, 10),
                     Vector3::right() * 5));
    // No turn allowed: direction kept, length still moves.
    EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 5, 0, 1), {0, 0, 2}));
    // A zero start moves like MoveTowards.
    EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::zero(), Vector3::up() * 5, quarter, 2), {0, 2, 0}));
}

// ---- Quaternion ----

TEST(QuaternionTest, EulerTurnsAboutZThenXThenY) {
    struct Case {
        Vector3 euler, input, expected;
    };
    // In {90, 0, 90}, z first takes right to up, then x takes up to forward. With x first, right
    // would not move, and z would then leave it at up. The other two pairs tell the orders apart
    // in the same way.
    const std::vector<Case> cases = {
        // Single axes fix the direction of positive angles.
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},
        {{90, 0, 0}, Vector3::forward(), Vector3::down()},
        {{0, 0, 90}, Vector3::right(), Vector3::up()},
        // Pairs fix the order: z before x, x before y.
        {{90, 0, 90}, Vector3::right(), Vector3::forward()},
        {{90, 90, 0}, Vector3::up(), Vector3::right()},
        {{0, 90, 90}, Vector3::right(), Vector3::up()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.input, c.expected))
            << ::testing::PrintToString(c.euler);

    // In a quaternion product the rightmost factor is applied first, so this reads as z, then x,
    // then y. The uneven angles leave no symmetry that could hide a wrong order.
    const Quaternion composed = Quaternion::AngleAxis(50, Vector3::up()) *
                                Quaternion::AngleAxis(20, Vector3::right()) *
                                Quaternion::AngleAxis(-70, Vector3::forward());
    EXPECT_TRUE(SameRotation(Quaternion::Euler(20, 50, -70), composed));
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
    struct Case {
        Vector3 input, expected;
    };
    // Inputs with x inside (-90, 90) come back as themselves, wrapped into [0, 360).
    const std::vector<Case> cases = {
        {{10, 20, 30}, {10, 20, 30}}, {{-10, -20, -30}, {350, 340, 330}}, {{30, 400, 0}, {30, 40, 0}},
        {{0, 0, 0}, {0, 0, 0}},       {{-45, 180, 90}, {315, 180, 90}},   {{89, 10, 10}, {89, 10, 10}},
        {{90, 30, 0}, {90, 30, 0}},   {{-90, 0, 0}, {270, 0, 0}},
    };
    for (const Case& c : cases) {
        // At x = 90 or -90, y and z turn about the same line and cannot be told apart. The table
        // expects the whole turn in y and 0 in z.
        const Vector3 e = Quaternion::Euler(c.input).eulerAngles();
        EXPECT_TRUE(Near(e, c.expected, 2e-3f)) << "input " << ::testing::PrintToString(c.input);
    }
    // Any rotation, including gimbal lock and x beyond 90, composes back to itself.
    for (float x = -180; x <= 180; x += 45)
        for (float y = -170; y <= 190; y += 60)
            for (float z = -180; z <= 180; z += 36) {
                const Quaternion q = Quaternion::Euler(x, y, z);
                const Vector3 e = q.eulerAngles();
                // The range is half-open. A tiny negative angle plus 360 rounds to exactly 360 as
                // a float, which would break the upper bound, so wrapping has to deal with that
                // case.
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(e[i], 0.0f);
                    EXPECT_LT(e[i], 360.0f);
                }
                // Compares rotations, not angles, since one rotation has several descriptions: x =
                // 135 with y and z is the same as x = 45 with y + 180 and z + 180.
                EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.05f)) << x << ", " << y << ", " << z;
            }
}

TEST(QuaternionTest, LookRotation) {
    struct Case {
        Vector3 forward, up;
        Quaternion expected;
    };
    // Forward need not be unit length, as right * 4 shows, and up need not be perpendicular to it,
    // as with (0, 1, 1). Looking upwards is a negative x angle, since positive x tips forward
    // down. A zero forward gives the identity.
    const std::vector<Case> cases = {
        {Vector3::forward(), Vector3::up(), Quaternion::identity()},
        {Vector3::right() * 4, Vector3::up(), Quaternion::Euler(0, 90, 0)},
        {Vector3::back(), Vector3::up(), Quaternion::Euler(0, 180, 0)},
        {Vector3::down(), Vector3::forward(), Quaternion::Euler(90, 0, 0)},
        {Vector3::forward(), Vector3::right(), Quaternion::Euler(0, 0, -90)},
        {Vector3(0, 1, 1), Vector3::up(), Quaternion::Euler(-45, 0, 0)},
        {Vector3::zero(), Vector3::up(), Quaternion::identity()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameRotation(Quaternion::LookRotation(c.forward, c.up), c.expected))
            << ::testing::PrintToString(c.forward) << " up " << ::testing::PrintToString(c.up);
    // Up parallel to forward: forward is still honoured.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up()));
}

TEST(QuaternionTest, FromToRotationTurnsFromOntoTo) {
    // Opposite pairs are the hard case: their cross product is zero and gives no axis, so some
    // perpendicular has to be chosen. Identical directions also have a zero cross product but need
    // no turn. Lengths differ in one pair, so both sides are normalized before comparing.
    const std::vector<std::pair<Vector3, Vector3>> cases = {
        {Vector3::forward(), Vector3::right()}, {Vector3::up(), Vector3(1, 1, 0) * 3},
        {Vector3::forward(), Vector3::back()},  {Vector3::right(), Vector3::left()},
        {Vector3(1, 2, 3), Vector3(1, 2, 3)},
    };
    for (const auto& [from, to] : cases)
        EXPECT_TRUE(Near(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized()))
            << ::testing::PrintToString(from) << " -> " << ::testing::PrintToString(to);
}

TEST(QuaternionTest, SlerpEndsMidpointAndShortestArc) {
    const Quaternion a = Quaternion::identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Slerp clamps t, so 3 ends at b. SlerpUnclamped below goes on past it: twice 90 degrees is
    // 180.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 3), b));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2), Quaternion::Euler(0, 180, 0)));
    // Lerp and Slerp agree at the midpoint by symmetry, which is why only t = 0.5 is compared
    // here.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // -b is the same rotation: still a 45 degree midpoint, not the long way round.
    const Quaternion negB(-b.x, -b.y, -b.z, -b.w);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Nearly equal ends stay finite and unit length.
    const Quaternion c = Quaternion::Slerp(a, Quaternion::Euler(0, 0.001f, 0), 0.5f);
    // The dot product with itself is the squared length. With ends this close, the sine that slerp
    // normally divides by is almost zero, and a NaN result would fail this check.
    EXPECT_NEAR(Quaternion::Dot(c, c), 1, 1e-5f);
}

TEST(QuaternionTest, RotateTowardsLimitsTheTurn) {
    const Quaternion from = Quaternion::identity();
    const Quaternion to = Quaternion::Euler(0, 90, 0);
    struct Case {
        float maxDegrees;
        Quaternion expected;
    };
    // The limit is in degrees. 90 is exactly the whole distance and 500 far more, and both must
    // stop at the target. 0 must leave the start unchanged.
    const std::vector<Case> cases = {
        {30, Quaternion::Euler(0, 30, 0)},
        {90, to},
        {500, to},
        {0, from},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, c.maxDegrees), c.expected))
            << c.maxDegrees;
    EXPECT_NEAR(Quaternion::Angle(from, to), 90, 1e-3f);
}

TEST(QuaternionTest, InverseEqualityAndAngleAxis) {
    const Quaternion q = Quaternion::Euler(10, 70, -40);
    // The product has w near +1, not -1, so the comparison that tells q from -q is suitable here.
    EXPECT_TRUE(q * Quaternion::Inverse(q) == Quaternion::identity());
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), {1, 2, 3}));
    // Two rotations 1 degree apart have a dot product of cos(0.5 degrees), about 0.99996. Equality
    // must be tight enough to tell them apart.
    EXPECT_FALSE(q == Quaternion::Euler(10, 71, -40));
    // The axis is normalized inside AngleAxis, so its length does not affect the turn.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3::up() * 7), Quaternion::Euler(0, 90, 0)));
    EXPECT_EQ(Quaternion::AngleAxis(90, Vector3::zero()), Quaternion::identity());
    // A zero quaternion has no length to divide by, and falls back to the identity like the zero
    // axis above.
    EXPECT_EQ(Quaternion::Normalize({0, 0, 0, 0}), Quaternion::identity());
}

// ---- Matrix4x4 ----

TEST(MatrixTest, TrsTransformsAndInverseUndoesIt) {
    const Vector3 position(1, -2, 3);
    const Quaternion rotation = Quaternion::Euler(30, -60, 15);
    // The scale differs per axis, so scaling before or after the rotation gives different results
    // and the expected order, scale, rotate, translate, is really tested.
    const Vector3 scale(2, 0.5f, 3);
    const Matrix4x4 m = Matrix4x4::TRS(position, rotation, scale);
    const Vector3 p(0.3f, 4, -1);
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), position + rotation * Vector3::Scale(scale, p)));
    // A TRS matrix has 0, 0, 0, 1 as its last row, so w stays 1 and the full version with its
    // division must agree with the 3x4 one.
    EXPECT_TRUE(Near(m.MultiplyPoint(p), m.MultiplyPoint3x4(p)));
    // Vectors are directions: scale and rotation apply, but the position does not.
    EXPECT_TRUE(Near(m.MultiplyVector(p), rotation * Vector3::Scale(scale, p)));

    const Matrix4x4 roundTrip = m.inverse() * m;
    const Matrix4x4 id = Matrix4x4::identity();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(roundTrip.m[i], id.m[i], 1e-5f) << "element " << i;
    EXPECT_TRUE(Near(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p));

    // Parent * child applies the child first.
    const Matrix4x4 child = Matrix4x4::TRS({0, 1, 0}, Quaternion::Euler(0, 90, 0), Vector3::one());
    EXPECT_TRUE(Near((m * child).MultiplyPoint3x4(p), m.MultiplyPoint3x4(child.MultiplyPoint3x4(p))));
}

TEST(MatrixTest, InverseOfAGeneralMatrix) {
    // Every element non-zero, so each cofactor term counts.
    Matrix4x4 m;
    const float values[16] = {2, 1, 0.5f, 3, -1, 4, 2, 1, 3, 0.5f, 5, -2, 1, 2, -1, 6};
    for (int i = 0; i < 16; ++i) m.m[i] = values[i];
    const Matrix4x4 id = Matrix4x4::identity();
    // The inverse is multiplied from both sides, since a true inverse has to give the identity in
    // either order.
    const Matrix4x4 left = m.inverse() * m;
    const Matrix4x4 right = m * m.inverse();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(left.m[i], id.m[i], 1e-5f) << "element " << i;
        EXPECT_NEAR(right.m[i], id.m[i], 1e-5f) << "element " << i;
    }
}

TEST(MatrixTest, SingularInverseIsZero) {
    // Scaling y by 0 flattens space onto a plane, so the determinant is 0 and no inverse exists.
    // Callers get the zero matrix back instead of infinities or NaN.
    const Matrix4x4 flat = Matrix4x4::TRS({1, 2, 3}, Quaternion::identity(), {1, 0, 1});
    EXPECT_EQ(flat.determinant(), 0.0f);
    EXPECT_EQ(flat.inverse(), Matrix4x4::zero());
    EXPECT_EQ(Matrix4x4::identity().inverse(), Matrix4x4::identity());
}

TEST(MatrixTest, PerspectiveMapsTheFrustumToClipSpace) {
    const float nearPlane = 0.5f, farPlane = 100, aspect = 2;
    const Matrix4x4 p = Matrix4x4::Perspective(90, aspect, nearPlane, farPlane);
    // Camera space looks down -z: the near plane goes to depth -1, the far plane to +1.
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, -nearPlane}), {0, 0, -1}));
    // The far plane needs a wider tolerance than the near one.
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, -farPlane}), {0, 0, 1}, 1e-3f));
    // With a 90 degree vertical view the top edge at distance d is at height d; the side edge at
    // aspect * d.
    EXPECT_TRUE(Near(p.MultiplyPoint({aspect * 10, 10, -10}), {1, 1, p.MultiplyPoint({0, 0, -10}).z}));
    // A point off the axis at depth 7 lands at x = 1 / (2 * 7) and y = 2 / 7 after the division by
    // w. Going back needs that division too, so MultiplyPoint is used and not MultiplyPoint3x4.
    const Vector3 clip = p.MultiplyPoint({1, 2, -7});
    EXPECT_TRUE(Near(p.inverse().MultiplyPoint(clip), {1, 2, -7}, 1e-3f));
}

TEST(MatrixTest, RowsAndColumns) {
    Matrix4x4 m = Matrix4x4::identity();
    // Column 3 holds the translation, which is why transforming the zero point at the end returns
    // {5, 6, 7}.
    m.SetColumn(3, {5, 6, 7, 1});
    // Element access takes the row first and then the column. In storage that is row + 4 * column,
    // so row 1 of column 3 is index 13.
    EXPECT_EQ(m(0, 3), 5);
    EXPECT_EQ(m.m[13], 6);  // column-major storage
    EXPECT_EQ(m.GetRow(2), Vector4(0, 0, 1, 7));
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(Vector3::zero()), {5, 6, 7}));
}

// ---- Colour and rectangles ----

TEST(ColorTest, HtmlStrings) {
    struct Case {
        Color color;
        std::string text;
    };
    // Channels are scaled by 255 and rounded: 0.5 gives 127.5, which becomes 128, or 80 in hex.
    // Alpha is not part of the text.
    const std::vector<Case> cases = {
        {Color::white(), "FFFFFF"},
        {Color::black(), "000000"},
        {Color(1, 0.5f, 0), "FF8000"},
        {Color(2, -1, 0.0f), "FF0000"},  // channels clamped
    };
    for (const Case& c : cases) EXPECT_EQ(ColorUtility::ToHtmlStringRGB(c.color), c.text);

    Color parsed;
    ASSERT_TRUE(ColorUtility::TryParseHtmlString("#FF8000", parsed));
    // Parsing returns 128 / 255 and not the 0.5 that produced the string, so a round trip is only
    // exact to the nearest 8-bit step. Six digits leave alpha at 1.
    EXPECT_EQ(parsed, Color(1, 128 / 255.0f, 0, 1));
    ASSERT_TRUE(ColorUtility::TryParseHtmlString("#00ff0080", parsed));
    EXPECT_EQ(parsed, Color(0, 1, 0, 128 / 255.0f));

    // Besides the empty forms, this covers a missing #, five and seven digits, letters that are
    // not hex, a trailing space and extra text after eight valid digits.
    const std::vector<std::string> rejected = {"",         "#",       "FF8000",   "#FF800",
                                               "#FF80000", "#GG0000", "#FF8000 ", "#12345678Z"};
    for (const std::string& text : rejected) {
        // Starts from a known colour for each string, to show that a failed parse leaves the
        // output parameter alone.
        Color untouched = Color::red();
        EXPECT_FALSE(ColorUtility::TryParseHtmlString(text, untouched)) << '"' << text << '"';
        EXPECT_EQ(untouched, Color::red());
    }
}

TEST(ColorTest, DefaultsConversionAndArithmetic) {
    EXPECT_EQ(Color().a, 1);
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1);
    EXPECT_EQ(Color::clear().a, 0);
    // Channels are clamped before conversion, so alpha -3 becomes 0 instead of wrapping round in a
    // byte.
    EXPECT_EQ(Color32(Color(1, 0.5f, 0, -3)), Color32(255, 128, 0, 0));
    const Color back = Color32(10, 20, 30, 40);
    EXPECT_FLOAT_EQ(back.g, 20 / 255.0f);
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
    // Multiplying by a number scales alpha along with the other channels.
    EXPECT_EQ(Color::red() * 0.5f, Color(0.5f, 0, 0, 0.5f));
    EXPECT_EQ(Color::white() * Color::red(), Color::red());
}

TEST(RectTest, ContainsIncludesMinimumEdgesOnly) {
    const Rect r(1, 2, 4, 3);
    // The constructor takes x, y, width and height: 1 + 4 and 2 + 3 both give 5.
    EXPECT_EQ(r.xMax(), 5);
    EXPECT_EQ(r.yMax(), 5);
    EXPECT_EQ(r.center(), Vector2(3, 3.5f));
    struct Case {
        Vector2 point;
        bool inside;
    };
    // The minimum edges belong to the rectangle and the maximum edges do not, so of two rectangles
    // side by side only one contains a point on the shared edge.
    const std::vector<Case> cases = {
        {{1, 2}, true}, {{3, 3}, true}, {{5, 3}, false}, {{3, 5}, false}, {{0.99f, 3}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(r.Contains(c.point), c.inside) << ::testing::PrintToString(c.point);

    EXPECT_TRUE(r.Overlaps(Rect(4, 4, 10, 10)));
    // This rectangle starts at x = 5, exactly where r ends, so the shared area is empty.
    EXPECT_FALSE(r.Overlaps(Rect(5, 2, 1, 1)));  // touching edges only
    EXPECT_TRUE(r.Overlaps(Rect(2, 3, 1, 1)));   // fully inside
}

}  // namespace
