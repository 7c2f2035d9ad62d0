#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// A scroll view: `content` (usually larger) moves inside the viewport (the `viewport` element, or
// this object's own rectangle when unset) by dragging or by setting the normalised position.
//
// Normalised position per axis: 0 when the content's left (bottom) edge is at the viewport's left
// (bottom) edge, 1 when its right (top) edge is at the viewport's right (top) edge. When the content
// is not larger than the viewport on an axis, reading gives 0 or 1 and setting does nothing.
//
// Movement types: Unrestricted lets the content go anywhere; Clamped keeps it covering the viewport
// while dragging; Elastic lets a drag pull it past the edges and snaps it back when the drag ends
// (there is no animated spring or inertia).
class ScrollRect : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Raised with the normalised position whenever dragging or a setter moved the content.
    Event<Vector2> onValueChanged;

    Vector2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    void SetNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedOnAxis(0, value); }
    float verticalNormalizedPosition() const { return NormalizedOnAxis(1); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedOnAxis(1, value); }

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

private:
    RectTransform* ViewRect() const;
    // The content's bounds in the viewport's local space.
    bool ContentBounds(Rect& bounds, Rect& view) const;
    float NormalizedOnAxis(int axis) const;
    void SetNormalizedOnAxis(int axis, float value);
    // Moves the content by `delta` given in viewport-local units.
    void MoveContent(Vector2 delta);
    // The movement (viewport-local) that brings the content back within the viewport.
    Vector2 ClampOffset() const;

    bool dragging_ = false;
    Vector2 dragStartPointer_;  // viewport-local
    Vector2 dragMoved_;         // content movement applied during this drag, viewport-local
};

}  // namespace engine
