/*
 * Each SDL event is routed by type to a handler that writes straight into Input, calls the
 * EventSystem at once, or adds to state held until the frame closes. Pointer delta, wheel movement
 * and touches are of the held kind: several events in one frame are merged, and EndFrameEvents
 * publishes the result and resets it. Fingers and, with mouseAsTouch, the left mouse button share
 * one path through FingerDown, FingerMotion and FingerUp. Positions are converted to engine pixels
 * before they reach those three.
 */
#include "engine/window/SdlInputFeed.h"

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>

#include <algorithm>

#include "engine/App.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/window/SdlKeyTable.h"

namespace engine::window {
namespace {

// EventSystem pointer ids of the mouse buttons: -1 left, -2 right, -3 middle; 0 for others.
int MousePointerId(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return -1;
        case SDL_BUTTON_RIGHT:
            return -2;
        case SDL_BUTTON_MIDDLE:
            return -3;
        default:
            return 0;
    }
}

// Maps -1, -2 and -3 to bits 0, 1 and 2: for -3 the shift is 3 - 1 = 2, which gives 4. The id must
// be negative, since 0 would become a huge unsigned shift; MouseButton returns on 0 before it gets
// here.
uint32_t PointerBit(int pointerId) {
    return 1u << static_cast<unsigned>(-pointerId - 1);
}

}  // namespace

void SdlInputFeed::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            Key(event.key, true);
            break;
        case SDL_KEYUP:
            Key(event.key, false);
            break;
        case SDL_TEXTINPUT:
            if (InputField* field = EventSystem::Of(app_).focusedInputField())
                field->AppendText(event.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
            MouseButton(event.button, true);
            break;
        case SDL_MOUSEBUTTONUP:
            MouseButton(event.button, false);
            break;
        case SDL_MOUSEMOTION:
            MouseMotion(event.motion);
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            // SDL reports both axes with the opposite sign when the direction is flipped, so a
            // flipped preciseY of -1 adds +1 here. Several wheel events in a frame add up.
            scrollDelta_ += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED
                                ? Vector2{-event.wheel.preciseX, -event.wheel.preciseY}
                                : Vector2{event.wheel.preciseX, event.wheel.preciseY};
            break;
        case SDL_FINGERDOWN:
            FingerDown(event.tfinger.fingerId, FingerToScreen(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            FingerMotion(event.tfinger.fingerId, FingerToScreen(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERUP:
            FingerUp(event.tfinger.fingerId, FingerToScreen(event.tfinger.x, event.tfinger.y));
            break;
        default:
            break;
    }
}

void SdlInputFeed::EndFrameEvents() {
    Input& input = app_.input();
    input.SetPointerDelta(pointerDelta_);
    input.SetMouseScrollDelta(scrollDelta_);
    pointerDelta_ = Vector2::zero();
    scrollDelta_ = Vector2::zero();

    published_.clear();
    for (Finger& finger : fingers_) {
        // Only a Stationary finger turns into Moved. One that lands and moves within the same
        // frame is still published as Began, with the movement in its deltaPosition.
        if (finger.touch.phase == TouchPhase::Stationary && finger.moved)
            finger.touch.phase = TouchPhase::Moved;
        published_.push_back(finger.touch);
        finger.moved = false;
    }
    input.SetTouches(published_);
    // What was published as lifted is gone next frame; the rest holds still until it moves.
    std::erase_if(fingers_, [](const Finger& f) {
        return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled;
    });
    // Runs after the erase, so it resets just the fingers still down. Their deltas then build up
    // from zero during the next frame.
    for (Finger& finger : fingers_) {
        finger.touch.phase = TouchPhase::Stationary;
        finger.touch.deltaPosition = Vector2::zero();
    }
}

// With a screen height of 1080 and pixelsPerPoint 2, the point (100, 50) becomes (200, 1080 - 100)
// = (200, 980).
Vector2 SdlInputFeed::ToScreen(float x, float y) const {
    const auto height = static_cast<float>(app_.screen().height);
    return {x * pixelsPerPoint, height - y * pixelsPerPoint};
}

// Finger coordinates are fractions of the window, so they scale by the pixel size directly and
// pixelsPerPoint plays no part. On a height of 1080, y = 0.25 gives 0.75 * 1080 = 810.
Vector2 SdlInputFeed::FingerToScreen(float x, float y) const {
    const Screen& screen = app_.screen();
    return {x * static_cast<float>(screen.width), (1 - y) * static_cast<float>(screen.height)};
}

void SdlInputFeed::Key(const SDL_KeyboardEvent& key, bool down) {
    const KeyCode code = KeyCodeFromSdl(key.keysym.sym);
    // Auto-repeat events do not reach SetKey, so a held key counts as one press; they do go on to
    // the editing below.
    if (!key.repeat) app_.input().SetKey(code, down);
    if (!down) return;
    InputField* field = EventSystem::Of(app_).focusedInputField();
    if (field == nullptr) return;
    // Editing keys repeat while held, as typing does.
    if (code == KeyCode::Backspace) field->Backspace();
    // Unlike Backspace, submitting ignores repeats, so holding Return submits once.
    if ((code == KeyCode::Return || code == KeyCode::KeypadEnter) && !key.repeat) field->Submit();
}

void SdlInputFeed::MouseButton(const SDL_MouseButtonEvent& button, bool down) {
    if (button.which == SDL_TOUCH_MOUSEID) return;
    const Vector2 position = ToScreen(static_cast<float>(button.x), static_cast<float>(button.y));
    app_.input().SetMousePosition(position);
    // This branch returns before SetKey and heldMouseButtons_, so while the left button plays a
    // finger it shows up neither as a mouse key nor as a mouse pointer.
    if (mouseAsTouch && button.button == SDL_BUTTON_LEFT) {
        if (down)
            FingerDown(kMouseFinger, position);
        else
            FingerUp(kMouseFinger, position);
        return;
    }
    app_.input().SetKey(KeyCodeFromSdlMouseButton(button.button), down);
    const int pointerId = MousePointerId(button.button);
    // Extra buttons have changed their key state by now, but they have no pointer id and so send
    // no pointer events.
    if (pointerId == 0) return;
    EventSystem& events = EventSystem::Of(app_);
    if (down) {
        // The bit records that PointerDown was sent. A release without it, such as one whose press
        // was never seen here, sends no PointerUp.
        heldMouseButtons_ |= PointerBit(pointerId);
        events.PointerDown(pointerId, position);
    } else if ((heldMouseButtons_ & PointerBit(pointerId)) != 0) {
        heldMouseButtons_ &= ~PointerBit(pointerId);
        events.PointerUp(pointerId, position);
    }
}

void SdlInputFeed::MouseMotion(const SDL_MouseMotionEvent& motion) {
    if (motion.which == SDL_TOUCH_MOUSEID) return;
    const Vector2 position = ToScreen(static_cast<float>(motion.x), static_cast<float>(motion.y));
    app_.input().SetMousePosition(position);
    // SDL's yrel grows downwards, so it is negated: yrel 3 at pixelsPerPoint 2 adds -6. The delta
    // is summed over the frame, while the position above is simply replaced.
    pointerDelta_ +=
        Vector2{static_cast<float>(motion.xrel), -static_cast<float>(motion.yrel)} * pixelsPerPoint;
    // FindFinger is not null only between press and release, so plain hovering in mouseAsTouch
    // mode still falls through to the mouse handling below.
    if (mouseAsTouch && FindFinger(kMouseFinger) != nullptr) {
        FingerMotion(kMouseFinger, position);
        return;
    }
    EventSystem& events = EventSystem::Of(app_);
    // With no button held, movement is hovering and is reported under the left button's id.
    if (heldMouseButtons_ == 0) {
        events.PointerMove(-1, position);
        return;
    }
    for (int pointerId : {-1, -2, -3})
        if ((heldMouseButtons_ & PointerBit(pointerId)) != 0) events.PointerDrag(pointerId, position);
}

void SdlInputFeed::FingerDown(SDL_FingerID id, Vector2 position) {
    if (FindFinger(id) != nullptr) return;  // a repeated landing of a finger already down
    Finger finger;
    finger.sdlId = id;
    // The id is chosen before the finger joins fingers_, so it is compared with the other fingers
    // only.
    finger.touch = Touch{.fingerId = FreeFingerId(), .phase = TouchPhase::Began, .position = position};
    fingers_.push_back(finger);
    EventSystem::Of(app_).PointerDown(finger.touch.fingerId, position);
}

void SdlInputFeed::FingerMotion(SDL_FingerID id, Vector2 position) {
    Finger* finger = FindFinger(id);
    // A lifted finger stays in the list until EndFrameEvents, and this check keeps a late motion
    // from altering it.
    if (finger == nullptr || finger->touch.phase == TouchPhase::Ended) return;
    // The step is taken from the last known position before that is overwritten. Moving x from 10
    // to 15 and then to 12 within a frame adds 5 and -3, a delta of 2.
    finger->touch.deltaPosition += position - finger->touch.position;
    finger->touch.position = position;
    finger->moved = true;
    EventSystem::Of(app_).PointerDrag(finger->touch.fingerId, position);
}

void SdlInputFeed::FingerUp(SDL_FingerID id, Vector2 position) {
    Finger* finger = FindFinger(id);
    if (finger == nullptr || finger->touch.phase == TouchPhase::Ended) return;
    // The lift may bring a last bit of movement, which is counted too; moved is left alone because
    // the phase becomes Ended anyway.
    finger->touch.deltaPosition += position - finger->touch.position;
    finger->touch.position = position;
    finger->touch.phase = TouchPhase::Ended;
    EventSystem::Of(app_).PointerUp(finger->touch.fingerId, position);
}

// The pointer leads into fingers_ and is good only until an element is added or erased, so use it
// at once and do not store it.
SdlInputFeed::Finger* SdlInputFeed::FindFinger(SDL_FingerID id) {
    for (Finger& finger : fingers_)
        if (finger.sdlId == id) return &finger;
    return nullptr;
}

// With ids 0 and 2 in use this returns 1. A finger lifted this frame keeps its id taken until
// EndFrameEvents removes it.
int SdlInputFeed::FreeFingerId() const {
    for (int id = 0;; ++id) {
        const bool taken = std::any_of(fingers_.begin(), fingers_.end(),
                                       [id](const Finger& f) { return f.touch.fingerId == id; });
        if (!taken) return id;
    }
}

}  // namespace engine::window
