/*
 * Scrolls content inside a viewport by drag or by normalized position. ContentBounds brings the
 * content's rectangle into viewport space, where positions and limits are worked out, and
 * MoveContent turns a shift in that space into a change of the content's anchored position. A drag
 * has to start with OnBeginDrag, which records the point OnDrag measures from; OnDrag and
 * OnEndDrag do nothing while dragging_ is false.
 */
#include "engine/ui/ScrollRect.h"

#include <limits>

#include "engine/GameObject.h"

namespace engine {

namespace {
constexpr float kTiny = 1e-4f;
}

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

// Going through the screen takes in the scale and rotation of both elements and their ancestors.
// The outputs are usable only when this returns true.
bool ScrollRect::ContentBounds(Rect& bounds, Rect& view) const {
    RectTransform* c = content.Get();
    RectTransform* v = ViewRect();
    if (!c || !v) return false;
    view = v->rect();
    const Rect r = c->rect();
    const Vector2 corners[4] = {
        {r.xMin(), r.yMin()}, {r.xMax(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}};
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Vector2 lo{kInf, kInf};
    Vector2 hi{-kInf, -kInf};
    for (const Vector2& corner : corners) {
        Vector2 local;
        if (!v->ScreenPointToLocalPoint(c->LocalPointToScreenPoint(corner), local)) return false;
        lo = Vector2::Min(lo, local);
        hi = Vector2::Max(hi, local);
    }
    bounds = Rect(lo, hi - lo);
    return true;
}

// At 0 the lower or left edges line up, at 1 the upper or right ones. Example: a view from -50,
// 100 wide, over content from -100, 300 wide, hides 200 and gives 50 / 200 = 0.25.
float ScrollRect::NormalizedOnAxis(int axis) const {
    Rect bounds, view;
    if (!ContentBounds(bounds, view)) return 0;
    const float contentMin = axis == 0 ? bounds.x : bounds.y;
    const float viewMin = axis == 0 ? view.x : view.y;
    const float hidden = axis == 0 ? bounds.width - view.width : bounds.height - view.height;
    // With nothing hidden there is no range to divide by: the result is 1 if the content starts
    // before the view does, else 0.
    if (hidden <= kTiny) return viewMin > contentMin + kTiny ? 1.0f : 0.0f;
    return (viewMin - contentMin) / hidden;
}

void ScrollRect::SetNormalizedOnAxis(int axis, float value) {
    Rect bounds, view;
    if (!ContentBounds(bounds, view)) return;
    const float contentMin = axis == 0 ? bounds.x : bounds.y;
    const float viewMin = axis == 0 ? view.x : view.y;
    const float hidden = axis == 0 ? bounds.width - view.width : bounds.height - view.height;
    if (hidden <= kTiny) return;
    const float offset = (viewMin - value * hidden) - contentMin;
    if (Mathf::Abs(offset) < 1e-6f) return;
    Vector2 delta;
    delta[axis] = offset;
    MoveContent(delta);
    onValueChanged.Raise(normalizedPosition());
}

// Each axis raises its own event when it moves, so the x event goes out while y still has its old
// place.
void ScrollRect::SetNormalizedPosition(Vector2 position) {
    SetNormalizedOnAxis(0, position.x);
    SetNormalizedOnAxis(1, position.y);
}

void ScrollRect::MoveContent(Vector2 delta) {
    RectTransform* c = content.Get();
    RectTransform* v = ViewRect();
    if (!c || !v) return;
    // The delta is in viewport units; the anchored position is in the content parent's units.
    const Vector2 from = v->LocalPointToScreenPoint(Vector2::zero());
    // Mapping two points and using their difference cancels translation and leaves only scale and
    // rotation.
    const Vector2 to = v->LocalPointToScreenPoint(delta);
    Vector2 parentFrom = from;
    Vector2 parentTo = to;
    if (RectTransform* parent = c->parentRectTransform())
        if (!parent->ScreenPointToLocalPoint(from, parentFrom) ||
            !parent->ScreenPointToLocalPoint(to, parentTo))
            return;
    c->SetAnchoredPosition(c->anchoredPosition() + (parentTo - parentFrom));
}

Vector2 ScrollRect::ClampOffset() const {
    Rect bounds, view;
    if (movementType == MovementType::Unrestricted || !ContentBounds(bounds, view)) return {};
    const Vector2 pivot = content->pivot();
    Vector2 offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal : !vertical) continue;
        float lo = axis == 0 ? bounds.xMin() : bounds.yMin();
        float hi = axis == 0 ? bounds.xMax() : bounds.yMax();
        const float viewLo = axis == 0 ? view.xMin() : view.yMin();
        const float viewHi = axis == 0 ? view.xMax() : view.yMax();
        // Content smaller than the view stays within it, placed by its pivot.
        const float extra = (viewHi - viewLo) - (hi - lo);
        // Widening the range to the view's size lets the tests below serve small content too.
        // Example: view 0..100, content 20..60 and pivot 0.5 give extra 60, range -10..90 and
        // offset 10, which centres the content at 30..70.
        if (extra > 0) {
            lo -= extra * pivot[axis];
            hi += extra * (1 - pivot[axis]);
        }
        // The range is now at least as wide as the view, so at most one side can show a gap.
        if (lo > viewLo)
            offset[axis] = viewLo - lo;
        else if (hi < viewHi)
            offset[axis] = viewHi - hi;
    }
    return offset;
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* v = ViewRect();
    if (!isActiveAndEnabled() || !v || !content) return;
    if (!v->ScreenPointToLocalPoint(data.position, dragStartPointer_)) return;
    dragMoved_ = Vector2::zero();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* v = ViewRect();
    Vector2 pointer;
    if (!dragging_ || !v || !content || !v->ScreenPointToLocalPoint(data.position, pointer)) return;
    Vector2 total = pointer - dragStartPointer_;
    if (!horizontal) total.x = 0;
    if (!vertical) total.y = 0;
    // Content follows the pointer from where the drag began; a clamped view holds it at the edge
    // until the pointer comes back.
    MoveContent(total - dragMoved_);
    dragMoved_ = total;
    // Example: a total of 120 with room for 100 is moved back by 20 and dragMoved_ becomes 100, so
    // the content stays at the edge until the total drops below 100.
    if (movementType == MovementType::Clamped) {
        const Vector2 back = ClampOffset();
        if (back != Vector2::zero()) {
            MoveContent(back);
            dragMoved_ += back;
        }
    }
    onValueChanged.Raise(normalizedPosition());
}

void ScrollRect::OnEndDrag(PointerEventData& /*data*/) {
    if (!dragging_) return;
    dragging_ = false;
    // Clamped content was already corrected during the drag and unrestricted content has no
    // limits. Elastic content may overshoot while dragged and returns here in one step.
    if (movementType != MovementType::Elastic) return;
    const Vector2 back = ClampOffset();
    if (back == Vector2::zero()) return;
    MoveContent(back);
    onValueChanged.Raise(normalizedPosition());
}

}  // namespace engine
