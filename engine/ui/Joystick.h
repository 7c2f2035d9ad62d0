#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// An on-screen stick. Pressing its area and dragging moves the handle; the value is the handle's
// offset from the area's centre over the area's half size (per axis), kept inside the unit circle,
// and zero while no pointer holds it. One pointer at a time: the first that presses owns it until it
// lifts. Inputs whose length is at most deadZone read zero.
//
// With useArrowKeys (the desktop movement path) an axis whose stick value is exactly 0 reads the
// engine's keyboard axis instead ("Horizontal" or "Vertical"), axis by axis.
class Joystick : public Behaviour, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
    bool useArrowKeys = false;
    float deadZone = 0;
    float handleRange = 1;          // how far the handle is drawn out, in half sizes of the area
    Ref<RectTransform> background;  // the stick's area; its own RectTransform when unset
    Ref<RectTransform> handle;      // moved to show the value, when set

    float Horizontal() const;
    float Vertical() const;
    Vector2 Direction() const { return {Horizontal(), Vertical()}; }
    // The stick's own value, without the keyboard.
    Vector2 stickValue() const { return input_; }
    bool isHeld() const { return pointerId_ != kNoPointer; }

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnDisable() override;

private:
    static constexpr int kNoPointer = -1000;

    RectTransform* Area() const;
    void MoveTo(Vector2 screenPosition);
    void Release();

    Vector2 input_;
    int pointerId_ = kNoPointer;
};

}  // namespace engine
