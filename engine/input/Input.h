#pragma once

#include <bitset>
#include <span>
#include <string_view>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

namespace engine {

// Stage of a finger's contact in the current frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen. Positions and deltas are in screen pixels from the bottom-left corner.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
    Vector2 deltaPosition;  // movement since the previous frame
};

// The App's input state. A window back end (or a test) feeds raw state at any time with the Set...
// calls; the App calls BeginFrame at the start of each frame, which makes what was fed visible to the
// queries for that whole frame, so every component sees the same input during one frame.
//
// Edges: GetKeyDown / GetKeyUp are true only in the frame whose BeginFrame first saw the press or
// release. A key pressed and released between two frames reports both edges in the next frame while
// GetKey reads false, so short taps are never lost.
//
// Axes: "Horizontal" (A/D and Left/Right arrows) and "Vertical" (S/W and Down/Up arrows) are -1, 0 or
// 1 raw; both keys of a direction held cancel to 0. GetAxis smooths them: the value moves toward the
// raw target at kAxisSensitivity units per second, back to 0 at kAxisGravity units per second when
// released, and snaps to 0 first when the direction reverses. "Mouse X" / "Mouse Y" are this frame's
// pointer delta in pixels times mouseSensitivity, unsmoothed. Unknown axis names read 0.
//
// Main thread only. Not copyable: the App owns exactly one.
class Input {
public:
    static constexpr float kAxisSensitivity = 3.0f;          // units per second toward a held direction
    static constexpr float kAxisGravity = 3.0f;              // units per second back to rest
    static constexpr float kDefaultMouseSensitivity = 0.1f;  // axis units per pixel of pointer motion

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // --- Feeding (back end or tests) ---

    // Marks a key or mouse button (Mouse0..Mouse6) as held or released. None and values outside the
    // key code range are ignored.
    void SetKey(KeyCode code, bool down);
    // Pointer position in screen pixels from the bottom-left corner.
    void SetMousePosition(Vector2 position);
    // Total pointer movement in pixels since the previous frame (y up). Consumed by the next
    // BeginFrame: a frame that is fed no delta sees zero.
    void SetPointerDelta(Vector2 delta);
    // Total scroll-wheel movement since the previous frame, in wheel steps (y up: away from the
    // user). Consumed by the next BeginFrame like the pointer delta.
    void SetMouseScrollDelta(Vector2 delta);
    // The fingers on the screen now, in the order the platform reports them. They stay until replaced.
    void SetTouches(std::span<const Touch> touches);

    // Starts a frame of dt seconds: publishes the fed state, computes this frame's edges and advances
    // the smoothed axes. Called by the App, once per frame, before any component runs.
    void BeginFrame(float dt);

    // --- Queries (valid for the current frame) ---

    bool GetKey(KeyCode code) const { return Test(held_, code); }
    bool GetKeyDown(KeyCode code) const { return Test(pressed_, code); }
    bool GetKeyUp(KeyCode code) const { return Test(released_, code); }
    // Mouse button 0 (primary), 1 (secondary), 2 (middle) up to 6; other numbers read false.
    bool GetMouseButton(int button) const { return GetKey(MouseButtonKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseButtonKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseButtonKey(button)); }

    // Some key or mouse button is held / went down this frame.
    bool anyKey() const { return held_.any(); }
    bool anyKeyDown() const { return pressed_.any(); }

    Vector2 mousePosition() const { return mousePosition_; }
    // Pointer movement in pixels during this frame.
    Vector2 pointerDelta() const { return pointerDelta_; }
    // Scroll-wheel movement in wheel steps during this frame.
    Vector2 mouseScrollDelta() const { return mouseScrollDelta_; }

    int touchCount() const { return static_cast<int>(touches_.size()); }
    // The touch at index (0 <= index < touchCount(); asserted).
    const Touch& GetTouch(int index) const;
    std::span<const Touch> touches() const { return touches_; }

    float GetAxisRaw(std::string_view axisName) const;
    float GetAxis(std::string_view axisName) const;

    // Axis units per pixel for "Mouse X" and "Mouse Y".
    float mouseSensitivity = kDefaultMouseSensitivity;

private:
    using KeySet = std::bitset<kKeyCodeLimit>;

    static bool InRange(KeyCode code) {
        const int value = static_cast<int>(code);
        return value > 0 && value < kKeyCodeLimit;
    }
    static bool Test(const KeySet& set, KeyCode code) {
        return InRange(code) && set.test(static_cast<size_t>(code));
    }
    static KeyCode MouseButtonKey(int button) {
        if (button < 0 || button >= kMouseButtonCount) return KeyCode::None;
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
    }
    // -1, 0 or 1 from the keys held this frame.
    float HorizontalKeys() const;
    float VerticalKeys() const;
    float KeyAxis(KeyCode negative, KeyCode negativeAlt, KeyCode positive, KeyCode positiveAlt) const;
    static float SmoothAxis(float current, float target, float dt);

    // Fed since the last BeginFrame.
    KeySet fedHeld_;
    KeySet fedPressed_;
    KeySet fedReleased_;
    Vector2 fedMousePosition_;
    Vector2 fedPointerDelta_;
    Vector2 fedScrollDelta_;
    std::vector<Touch> fedTouches_;

    // Published for the current frame.
    KeySet held_;
    KeySet pressed_;
    KeySet released_;
    Vector2 mousePosition_;
    Vector2 pointerDelta_;
    Vector2 mouseScrollDelta_;
    std::vector<Touch> touches_;
    float horizontal_ = 0;
    float vertical_ = 0;
};

}  // namespace engine
