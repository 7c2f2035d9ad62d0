/*
 * Exercises Input as a two-stage buffer: the Set calls collect what a back end reports, and
 * BeginFrame turns it into the state that the getters show for that frame. The tests therefore
 * feed first, call BeginFrame with the frame length in seconds, and read last. Pointer movement
 * counts for a single frame, while held keys and touches stay until something new is fed.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {
namespace {

struct KeyEdges {
    bool held, down, up;
    bool operator==(const KeyEdges&) const = default;
};

KeyEdges Edges(const Input& input, KeyCode code) {
    return {input.GetKey(code), input.GetKeyDown(code), input.GetKeyUp(code)};
}

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of KeyEdges; otherwise a failure would print raw bytes.
std::ostream& operator<<(std::ostream& os, const KeyEdges& e) {
    return os << "{held " << e.held << ", down " << e.down << ", up " << e.up << "}";
}

TEST(InputTest, KeyEdgesLastExactlyOneFrame) {
    Input input;
    // Each step: what is fed before the frame, then the state the frame must show for Space.
    struct Step {
        std::vector<bool> feed;
        KeyEdges expected;
    };
    const Step steps[] = {
        {{}, {false, false, false}},
        {{true}, {true, true, false}},    // press
        {{}, {true, false, false}},       // still held: no new edge
        {{true}, {true, false, false}},   // repeated "down" from the back end is not a press
        {{false}, {false, false, true}},  // release
        {{}, {false, false, false}},
        {{true, false}, {false, true, true}},  // tap between two frames: both edges, not held
        {{}, {false, false, false}},
        {{true, false, true}, {true, true, true}},
    };
    int frame = 0;
    // One Input runs through the whole table, so a step's result depends on the steps before it.
    // The last step starts from a released key: down, up, down before one frame leaves it held
    // with both edges set.
    for (const Step& step : steps) {
        for (bool down : step.feed) input.SetKey(KeyCode::Space, down);
        input.BeginFrame(0.02f);
        EXPECT_EQ(Edges(input, KeyCode::Space), step.expected) << "frame " << frame;
        // Return is never fed, which shows that the events for Space do not leak into another key.
        EXPECT_EQ(Edges(input, KeyCode::Return), (KeyEdges{false, false, false})) << "frame " << frame;
        ++frame;
    }
}

TEST(InputTest, FedStateIsInvisibleUntilTheNextFrame) {
    Input input;
    input.BeginFrame(0.02f);
    input.SetKey(KeyCode::E, true);
    input.SetMousePosition({10, 20});
    const Touch touch{3, TouchPhase::Began, {5, 6}, {}};
    input.SetTouches({&touch, 1});
    // Key, pointer and touch input are all held back, so code that runs in the middle of a frame
    // sees one consistent state.
    EXPECT_FALSE(input.GetKey(KeyCode::E));
    EXPECT_FALSE(input.GetKeyDown(KeyCode::E));
    EXPECT_EQ(input.mousePosition(), Vector2(0, 0));
    EXPECT_EQ(input.touchCount(), 0);

    input.BeginFrame(0.02f);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::E));
    EXPECT_EQ(input.mousePosition(), Vector2(10, 20));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 3);
}

TEST(InputTest, MouseButtonsAreKeysFromMouse0) {
    Input input;
    input.SetKey(KeyCode::Mouse1, true);
    input.BeginFrame(0.02f);
    EXPECT_TRUE(input.GetMouseButton(1));
    EXPECT_TRUE(input.GetMouseButtonDown(1));
    EXPECT_TRUE(input.GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_TRUE(input.anyKey());
    EXPECT_TRUE(input.anyKeyDown());
    // Buttons 0 to 6 map to Mouse0 to Mouse6. An index outside that range reads as not pressed
    // instead of reaching a neighbouring value: 323 + 7 would be 330, past Mouse6.
    for (int outside : {-1, 7, 100}) EXPECT_FALSE(input.GetMouseButton(outside)) << outside;

    input.SetKey(KeyCode::Mouse1, false);
    input.BeginFrame(0.02f);
    EXPECT_TRUE(input.GetMouseButtonUp(1));
    EXPECT_FALSE(input.anyKey());
    EXPECT_FALSE(input.anyKeyDown());
}

TEST(InputTest, InvalidKeyCodesAreIgnored) {
    Input input;
    // None (0), a negative value, the limit itself and a value beyond it are dropped, so
    // kKeyCodeLimit is an exclusive bound.
    for (int value : {0, -5, kKeyCodeLimit, 5000}) input.SetKey(static_cast<KeyCode>(value), true);
    input.BeginFrame(0.02f);
    EXPECT_FALSE(input.anyKey());
    EXPECT_FALSE(input.GetKey(static_cast<KeyCode>(-5)));
    EXPECT_FALSE(input.GetKeyDown(static_cast<KeyCode>(5000)));
}

TEST(InputTest, KeyboardAxesFromLettersAndArrows) {
    struct Case {
        std::vector<KeyCode> held;
        float horizontal, vertical;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{KeyCode::A}, -1, 0},
        {{KeyCode::D}, 1, 0},
        {{KeyCode::LeftArrow}, -1, 0},
        {{KeyCode::RightArrow}, 1, 0},
        {{KeyCode::A, KeyCode::D}, 0, 0},
        {{KeyCode::A, KeyCode::RightArrow}, 0, 0},
        {{KeyCode::A, KeyCode::LeftArrow}, -1, 0},  // two keys of one direction do not add up
        {{KeyCode::W}, 0, 1},
        {{KeyCode::S}, 0, -1},
        {{KeyCode::UpArrow}, 0, 1},
        {{KeyCode::DownArrow}, 0, -1},
        {{KeyCode::W, KeyCode::S}, 0, 0},
        {{KeyCode::W, KeyCode::D}, 1, 1},
    };
    for (const Case& c : cases) {
        // A fresh Input per case keeps keys held by an earlier case out of the result.
        Input input;
        for (KeyCode key : c.held) input.SetKey(key, true);
        input.BeginFrame(0.02f);
        std::string keys;
        for (KeyCode key : c.held) keys += KeyCodeName(key) + " ";
        SCOPED_TRACE("held: " + keys);
        // Opposite keys cancel even across letters and arrows: A with RightArrow gives -1 + 1 = 0.
        // The raw value ignores the frame length, so one short frame shows the full -1 or 1.
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), c.horizontal);
        EXPECT_EQ(input.GetAxisRaw("Vertical"), c.vertical);
    }
}

TEST(InputTest, GetAxisSmoothsTowardTheKeysAndBack) {
    Input input;
    const float dt = 0.1f;  // 3 units per second: 0.3 per frame
    input.SetKey(KeyCode::D, true);
    input.BeginFrame(dt);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.3f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1);
    // Three more frames would give 0.6, 0.9 and 1.2; the last is cut to the target 1.
    for (int i = 0; i < 3; ++i) input.BeginFrame(dt);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1.0f);  // reaches the target and stays there
    input.BeginFrame(dt);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1.0f);

    // Reversing snaps through the centre instead of drifting back through the old direction.
    input.SetKey(KeyCode::D, false);
    input.SetKey(KeyCode::A, true);
    // The value drops from 1 to 0 at once and then takes one step of 0.3 the other way; without
    // the snap it would read 0.7.
    input.BeginFrame(dt);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.3f);

    // Released: falls back to rest at the same rate, never past it.
    input.SetKey(KeyCode::A, false);
    input.BeginFrame(dt);
    // One step up from -0.3 ends near 0, where rounding may leave a tiny remainder, hence the
    // tolerance. The next frame must land on exactly 0.
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.0f, 1e-6f);
    input.BeginFrame(dt);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);

    // A zero-length frame changes nothing; axes are independent.
    input.SetKey(KeyCode::W, true);
    input.BeginFrame(0);
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
    // One second allows a step of 3, more than the distance of 1, so the axis stops at the target.
    input.BeginFrame(1.0f);
    EXPECT_EQ(input.GetAxis("Vertical"), 1.0f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

TEST(InputTest, MouseAxesArePointerDeltaOfThisFrameOnly) {
    Input input;
    input.SetPointerDelta({10, -5});
    input.BeginFrame(0.02f);
    // At the default sensitivity 10 units of movement read as 1, a factor of 0.1.
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse Y"), -0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 1.0f);  // not smoothed
    EXPECT_EQ(input.pointerDelta(), Vector2(10, -5));

    input.BeginFrame(0.02f);  // nothing fed: the pointer did not move
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(input.GetAxis("Mouse Y"), 0.0f);

    input.mouseSensitivity = 0.5f;
    input.SetPointerDelta({4, 2});
    input.BeginFrame(0.02f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 1.0f);
}

TEST(InputTest, UnknownAxisReadsZero) {
    Input input;
    input.SetKey(KeyCode::D, true);
    input.SetPointerDelta({10, 10});
    input.BeginFrame(1.0f);
    // Axis names are matched exactly, including case, and an unknown one gives 0 even while a key
    // is held and the pointer moves.
    for (const char* name : {"", "horizontal", "Jump", "Mouse ScrollWheel"}) {
        EXPECT_EQ(input.GetAxis(name), 0.0f) << name;
        EXPECT_EQ(input.GetAxisRaw(name), 0.0f) << name;
    }
}

TEST(InputTest, TouchesStayUntilReplaced) {
    Input input;
    const std::vector<Touch> two = {
        {7, TouchPhase::Began, {100, 200}, {0, 0}},
        {9, TouchPhase::Moved, {300, 50}, {4, -2}},
    };
    input.SetTouches(two);
    input.BeginFrame(0.02f);
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(1).fingerId, 9);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(1).position, Vector2(300, 50));
    EXPECT_EQ(input.GetTouch(1).deltaPosition, Vector2(4, -2));

    // Unlike the pointer delta, the touch list survives a frame in which nothing is fed; here an
    // explicit empty list clears it.
    input.BeginFrame(0.02f);
    EXPECT_EQ(input.touchCount(), 2);

    input.SetTouches({});
    input.BeginFrame(0.02f);
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_TRUE(input.touches().empty());
}

}  // namespace
}  // namespace engine
