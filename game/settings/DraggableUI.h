#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

// A layout editor's control that the player drags inside its side's area. The element is a child of
// boundsRect; a drag aims it at the pointer (in the bounds' space), held so that the element's whole
// rectangle stays inside the bounds, and each frame it glides towards that aim by lerpSpeed × frame
// time (at most all the way). Lifting the pointer reports where the element stands.
class DraggableUI : public engine::Behaviour,
                    public engine::IPointerDownHandler,
                    public engine::IDragHandler,
                    public engine::IPointerUpHandler {
public:
    engine::Ref<engine::RectTransform> boundsRect;
    float lerpSpeed = 20;                              // fraction of the remaining way per second
    engine::Ref<engine::RectTransform> rectTransform;  // its own; taken when it wakes
    engine::Event<engine::Vector2> onPointerUp;        // its anchored position on release
    engine::Vector2 targetPosition;                    // in the bounds' local space
    bool isDragging = false;

    void Awake() override;
    void Update() override;
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
};
