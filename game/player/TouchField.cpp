/*
 * Combines pointer events with per-frame touch polling. The events maintain the list of fingers
 * resting on the area, and Update uses that list to ignore other touches, choose the steering
 * finger and measure its movement. A tap needs both halves: Update marks a finger when its touch
 * begins, and OnPointerUp raises onClicked if the mark has survived.
 */
#include "game/player/TouchField.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/input/Input.h"

bool TouchField::IsListed(int32_t pointerId) const {
    return std::find(activePointerIdsList.begin(), activePointerIdsList.end(), pointerId) !=
           activePointerIdsList.end();
}

void TouchField::OnPointerDown(engine::PointerEventData& data) {
    Pressed = true;
    if (IsListed(data.pointerId)) return;
    activePointerIdsList.push_back(data.pointerId);
    lastPointerPositions[data.pointerId] = data.position;
    currentPointerId = data.pointerId;
}

void TouchField::OnPointerUp(engine::PointerEventData& data) {
    if (IsListed(data.pointerId)) {
        std::erase(activePointerIdsList, data.pointerId);
        lastPointerPositions.erase(data.pointerId);
        if (data.pointerId == clickPointer) {
            // Cleared before the handlers run, so they already see no pending tap.
            clickPointer = kNoPointer;
            onClicked.Raise();
        }
    }
    if (activePointerIdsList.empty()) {
        Pressed = false;
        currentPointerId = kNoPointer;
    }
}

void TouchField::Update() {
    if (!allowTouchControls) return;
    if (!Pressed) {
        TouchDeltaPosition = {};
        return;
    }
    const auto touches = app().input().touches();
    for (const engine::Touch& touch : touches) {
        if (!IsListed(touch.fingerId)) continue;
        if (touch.phase == engine::TouchPhase::Began) {
            clickPointer = touch.fingerId;
            break;
        }
        // Resting fingers are passed over, so a second finger takes over steering as soon as it is
        // the first listed one to move.
        if (touch.phase == engine::TouchPhase::Moved) {
            clickPointer = kNoPointer;  // a finger that moves is no tap
            currentPointerId = touch.fingerId;
            break;
        }
    }
    const auto steering = std::find_if(touches.begin(), touches.end(), [this](const engine::Touch& t) {
        return t.fingerId == currentPointerId;
    });
    if (steering == touches.end()) {
        TouchDeltaPosition = {};
        return;
    }
    auto last = lastPointerPositions.find(currentPointerId);
    if (last == lastPointerPositions.end())
        last = lastPointerPositions.emplace(currentPointerId, steering->position).first;
    // Moving from x 100 to 110 with a slowFactor of 0.5 gives 5. A position that was only just
    // stored gives zero.
    TouchDeltaPosition = (steering->position - last->second) * slowFactor;
    last->second = steering->position;
}
