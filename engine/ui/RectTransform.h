#pragma once

#include "engine/Component.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// The 2D layout of a user-interface element, a component next to the object's Transform.
//
// Units are canvas pixels, y up. The element's rectangle is placed inside its parent's rectangle by
// anchors (fractions of the parent rectangle, 0..1), a pivot (fraction of its own rectangle, the
// point that sits at its position), a size delta (own size minus the anchor area's size) and an
// anchored position (the pivot's offset from the anchor reference point).
//
// The position lives in the Transform: the local position's x and y are the pivot's place relative to
// the parent's pivot, so moving the Transform (tweens, dragging) moves the element and
// anchoredPosition() reads the result. Changing anchors, pivot or size keeps the anchored position
// and lays out child elements again so that theirs are kept too. The Transform's local rotation
// (about z) and local scale apply to the element and its children in screen mapping; the
// rectangle itself is unscaled.
//
// An element whose parent object has no RectTransform is a root (a canvas): its rectangle is the
// App's screen (Screen::width x height) placed with its pivot, and its screen position is fixed at
// the screen's origin: its own Transform, anchors and size delta are not used. When the screen size
// changes, the next read of any element below it lays its children out again (keeping their anchored
// positions).
//
// Reads may update child Transforms after a screen-size change; otherwise nothing here allocates.
class RectTransform final : public Component {
public:
    RectTransform() = default;

    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 size);
    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 anchor);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 anchor);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 pivot);

    // Offset of the lower-left corner from the lower-left anchor, and of the upper-right corner from
    // the upper-right anchor. Setting one keeps the other corner in place.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 offset);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 offset);

    // The element's rectangle in its own local space (origin at the pivot).
    Rect rect() const;
    // The axis-aligned bounds of the element's rectangle on the screen (pixels from the bottom-left
    // corner), after the scale and rotation of it and its ancestors.
    Rect GetWorldRect() const;
    // Whether a screen point lies inside the (possibly rotated or scaled) rectangle.
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // Converts a screen point into this element's local space (origin at the pivot). False when the
    // element or an ancestor is scaled to zero. Rotations out of the screen plane are not projected.
    bool ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& localPoint) const;
    // Converts a point of this element's local space to the screen.
    Vector2 LocalPointToScreenPoint(Vector2 localPoint) const;

    // The RectTransform of the parent object, or null for a root.
    RectTransform* parentRectTransform() const;
    bool isRoot() const { return parentRectTransform() == nullptr; }

private:
    // Parent rectangle -> anchor area, own size, reference point and own rectangle.
    struct Layout {
        Vector2 anchorAreaMin;
        Vector2 anchorAreaSize;
        Vector2 size;
        Vector2 reference;  // where the pivot sits when the anchored position is zero
        Rect own;           // own rectangle relative to the pivot
    };
    Layout LayoutIn(const Rect& parentRect) const;
    Rect RootRect() const;
    Vector2 ScreenSize() const;
    Rect ParentRect() const;
    Vector2 LocalXY() const;
    void SetLocalXY(Vector2 xy);
    // Applies a change of anchors, pivot or size, keeping the anchored position, and re-lays out
    // the children when the own rectangle changed.
    template <class Change>
    void ChangeLayout(Change&& change);
    void RelayoutChildren(const Rect& oldRect, const Rect& newRect) const;
    void RelayoutIn(const Rect& oldParentRect, const Rect& newParentRect) const;
    // For a root: re-lays out the tree when the screen size differs from the one last used.
    void CheckScreenSize() const;
    Vector3 LocalToParent(Vector3 p) const;
    bool ParentToLocal(Vector3 p, Vector3& out) const;
    bool ScreenToLocal3(Vector2 screenPoint, Vector3& out) const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    // Roots only: the screen size the children were last laid out against.
    mutable Vector2 layoutScreenSize_;
    mutable bool layoutScreenKnown_ = false;
};

}  // namespace engine
