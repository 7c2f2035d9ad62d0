#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerEvents.h"

// The look area of the touch controls: tracks the fingers resting on it, turns the steering finger's
// movement into a per-frame look delta and reports taps (a finger put down and lifted without
// moving), which the melee component takes as attack presses.
class TouchField : public engine::Behaviour,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler {
public:
    // "No finger". The engine gives the mouse's left button the pointer id -1, so -1 cannot mean none
    // here: a mouse release would otherwise count as a tap that was never pressed.
    static constexpr int32_t kNoPointer = std::numeric_limits<int32_t>::min();

    float slowFactor = 0.5f;
    bool allowTouchControls = false;
    engine::Vector2 TouchDeltaPosition;  // this frame's look delta, pixels x slowFactor
    engine::Event<> onClicked;           // a tap
    bool Pressed = false;
    int32_t clickPointer = kNoPointer;      // the finger that may still become a tap
    int32_t currentPointerId = kNoPointer;  // the finger that steers the look
    std::vector<int32_t> activePointerIdsList;
    std::map<int32_t, engine::Vector2> lastPointerPositions;

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void Update() override;

private:
    bool IsListed(int32_t pointerId) const;
};
