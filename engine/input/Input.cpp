#include "engine/input/Input.h"

#include "engine/Assert.h"
#include "engine/math/Mathf.h"

namespace engine {

void Input::SetKey(KeyCode code, bool down) {
    if (!InRange(code)) return;
    const auto bit = static_cast<size_t>(code);
    if (down == fedHeld_.test(bit)) return;
    // Edges are latched, not derived from the held state at BeginFrame, so a press and release
    // between two frames still reports both.
    (down ? fedPressed_ : fedReleased_).set(bit);
    fedHeld_.set(bit, down);
}

void Input::SetMousePosition(Vector2 position) {
    fedMousePosition_ = position;
}

void Input::SetPointerDelta(Vector2 delta) {
    fedPointerDelta_ = delta;
}

void Input::SetMouseScrollDelta(Vector2 delta) {
    fedScrollDelta_ = delta;
}

void Input::SetTouches(std::span<const Touch> touches) {
    fedTouches_.assign(touches.begin(), touches.end());
}

void Input::BeginFrame(float dt) {
    held_ = fedHeld_;
    pressed_ = fedPressed_;
    released_ = fedReleased_;
    fedPressed_.reset();
    fedReleased_.reset();

    mousePosition_ = fedMousePosition_;
    pointerDelta_ = fedPointerDelta_;
    fedPointerDelta_ = Vector2::zero();
    mouseScrollDelta_ = fedScrollDelta_;
    fedScrollDelta_ = Vector2::zero();

    // assign reuses the capacity reached so far: no allocation once the finger count has peaked.
    touches_.assign(fedTouches_.begin(), fedTouches_.end());

    horizontal_ = SmoothAxis(horizontal_, HorizontalKeys(), dt);
    vertical_ = SmoothAxis(vertical_, VerticalKeys(), dt);
}

const Touch& Input::GetTouch(int index) const {
    ENGINE_ASSERT(index >= 0 && index < touchCount(), "Input::GetTouch index out of range");
    return touches_[static_cast<size_t>(index)];
}

float Input::KeyAxis(KeyCode negative, KeyCode negativeAlt, KeyCode positive, KeyCode positiveAlt) const {
    float value = 0;
    if (GetKey(negative) || GetKey(negativeAlt)) value -= 1;
    if (GetKey(positive) || GetKey(positiveAlt)) value += 1;
    return value;
}

float Input::HorizontalKeys() const {
    return KeyAxis(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow);
}

float Input::VerticalKeys() const {
    return KeyAxis(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow);
}

float Input::GetAxisRaw(std::string_view axisName) const {
    if (axisName == "Horizontal") return HorizontalKeys();
    if (axisName == "Vertical") return VerticalKeys();
    if (axisName == "Mouse X") return pointerDelta_.x * mouseSensitivity;
    if (axisName == "Mouse Y") return pointerDelta_.y * mouseSensitivity;
    return 0;
}

float Input::GetAxis(std::string_view axisName) const {
    if (axisName == "Horizontal") return horizontal_;
    if (axisName == "Vertical") return vertical_;
    // Pointer axes are already per-frame deltas; smoothing them would only add lag to looking.
    return GetAxisRaw(axisName);
}

float Input::SmoothAxis(float current, float target, float dt) {
    if (dt <= 0) return current;
    if (target == 0) return Mathf::MoveTowards(current, 0, kAxisGravity * dt);
    // Reversing starts from the centre, so a quick change of direction does not drift through the
    // old one first.
    if (current * target < 0) current = 0;
    return Mathf::MoveTowards(current, target, kAxisSensitivity * dt);
}

}  // namespace engine
