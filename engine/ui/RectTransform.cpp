/*
 * Works out an element's rectangle from its parent's and converts points between its local space
 * and the screen. Only the root's last screen size is cached: rect() climbs to the root and
 * derives each level again through LayoutIn on the way back. Positions are stored in the
 * Transform, so a changed parent rectangle has to be pushed down, which RelayoutIn does
 * recursively from the old and new rectangles. Changes of anchors, pivot or size start this in
 * ChangeLayout, and a new screen size starts it in CheckScreenSize.
 */
#include "engine/ui/RectTransform.h"

#include <limits>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/platform/Screen.h"

namespace engine {

RectTransform* RectTransform::parentRectTransform() const {
    Transform* parent = transform().parent();
    return parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::ScreenSize() const {
    const Screen& screen = app().screen();
    return {float(screen.width), float(screen.height)};
}

Rect RectTransform::RootRect() const {
    const Vector2 size = layoutScreenKnown_ ? layoutScreenSize_ : ScreenSize();
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::CheckScreenSize() const {
    const Vector2 now = ScreenSize();
    // The first read only records the size: there is no earlier rectangle to lay the children out
    // from.
    if (!layoutScreenKnown_) {
        layoutScreenKnown_ = true;
        layoutScreenSize_ = now;
        return;
    }
    if (now == layoutScreenSize_) return;
    // Taken before the recorded size is overwritten, because RootRect uses that size and not the
    // live one.
    const Rect oldRect = RootRect();
    layoutScreenSize_ = now;
    RelayoutChildren(oldRect, RootRect());
}

// Example: in a parent rectangle at (-200, -100) sized 400 x 200, anchors 0..1 with size delta
// (-20, -20) and pivot 0.5 give an anchor area of 400 x 200, a size of 380 x 180, reference (0, 0)
// and an own rectangle starting at (-190, -90).
RectTransform::Layout RectTransform::LayoutIn(const Rect& parentRect) const {
    Layout l;
    const Vector2 parentMin{parentRect.x, parentRect.y};
    const Vector2 parentSize{parentRect.width, parentRect.height};
    l.anchorAreaMin = parentMin + Vector2::Scale(anchorMin_, parentSize);
    l.anchorAreaSize = parentMin + Vector2::Scale(anchorMax_, parentSize) - l.anchorAreaMin;
    l.size = l.anchorAreaSize + sizeDelta_;
    l.reference = l.anchorAreaMin + Vector2::Scale(l.anchorAreaSize, pivot_);
    l.own = Rect(-pivot_.x * l.size.x, -pivot_.y * l.size.y, l.size.x, l.size.y);
    return l;
}

Rect RectTransform::ParentRect() const {
    RectTransform* parent = parentRectTransform();
    return parent ? parent->rect() : Rect{};
}

Vector2 RectTransform::LocalXY() const {
    const Vector3 p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::SetLocalXY(Vector2 xy) {
    Vector3 p = transform().localPosition();
    if (p.x == xy.x && p.y == xy.y) return;
    p.x = xy.x;
    p.y = xy.y;
    transform().SetLocalPosition(p);
}

Rect RectTransform::rect() const {
    if (RectTransform* parent = parentRectTransform()) return LayoutIn(parent->rect()).own;
    CheckScreenSize();
    return RootRect();
}

Vector2 RectTransform::anchoredPosition() const {
    RectTransform* parent = parentRectTransform();
    if (!parent) return LocalXY();
    return LocalXY() - LayoutIn(parent->rect()).reference;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    RectTransform* parent = parentRectTransform();
    SetLocalXY(parent ? LayoutIn(parent->rect()).reference + position : position);
}

template <class Change>
void RectTransform::ChangeLayout(Change&& change) {
    RectTransform* parent = parentRectTransform();
    if (!parent) {
        // Calls rect() and not RootRect(), so that a pending screen change is laid out before the
        // old rectangle is taken. For a root, only a new pivot can alter the rectangle.
        const Rect oldRect = rect();
        change();
        const Rect newRect = RootRect();
        if (oldRect != newRect) RelayoutChildren(oldRect, newRect);
        return;
    }
    const Rect parentRect = parent->rect();
    const Layout before = LayoutIn(parentRect);
    // Read before change() runs: under the new anchors the same local position would mean another
    // anchored position.
    const Vector2 anchored = LocalXY() - before.reference;
    change();
    const Layout after = LayoutIn(parentRect);
    SetLocalXY(after.reference + anchored);
    if (before.own != after.own) RelayoutChildren(before.own, after.own);
}

// A child without a RectTransform is skipped with its subtree: a RectTransform directly below it
// is a root and follows the screen instead.
void RectTransform::RelayoutChildren(const Rect& oldRect, const Rect& newRect) const {
    for (Transform* child : transform().children())
        if (auto* rt = child->gameObject().GetComponent<RectTransform>()) rt->RelayoutIn(oldRect, newRect);
}

// Both parent rectangles are passed in because the parent's rect() may already give the new one.
// Recursion stops where the own rectangle is unchanged, as with equal anchors, where the size is
// the size delta alone.
void RectTransform::RelayoutIn(const Rect& oldParentRect, const Rect& newParentRect) const {
    const Layout before = LayoutIn(oldParentRect);
    const Layout after = LayoutIn(newParentRect);
    const Vector2 anchored = LocalXY() - before.reference;
    const_cast<RectTransform*>(this)->SetLocalXY(after.reference + anchored);
    if (before.own != after.own) RelayoutChildren(before.own, after.own);
}

void RectTransform::SetSizeDelta(Vector2 size) {
    ChangeLayout([&] { sizeDelta_ = size; });
}
void RectTransform::SetAnchorMin(Vector2 anchor) {
    ChangeLayout([&] { anchorMin_ = anchor; });
}
void RectTransform::SetAnchorMax(Vector2 anchor) {
    ChangeLayout([&] { anchorMax_ = anchor; });
}
void RectTransform::SetPivot(Vector2 pivot) {
    ChangeLayout([&] { pivot_ = pivot; });
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

// Example: anchored x 10, width delta 100 and pivot 0.5 put the offsets at -40 and 60. Setting the
// minimum to -60 gives width 120 and anchored x 0, so the maximum is still 60. Both values are
// worked out first because SetSizeDelta alters what offsetMax() returns.
void RectTransform::SetOffsetMin(Vector2 offset) {
    const Vector2 size = offsetMax() - offset;
    const Vector2 anchored = offset + Vector2::Scale(size, pivot_);
    SetSizeDelta(size);
    SetAnchoredPosition(anchored);
}

void RectTransform::SetOffsetMax(Vector2 offset) {
    const Vector2 lowerLeft = offsetMin();
    const Vector2 size = offset - lowerLeft;
    const Vector2 anchored = lowerLeft + Vector2::Scale(size, pivot_);
    SetSizeDelta(size);
    SetAnchoredPosition(anchored);
}

Vector3 RectTransform::LocalToParent(Vector3 p) const {
    const Transform& t = transform();
    return t.localPosition() + t.localRotation() * Vector3::Scale(t.localScale(), p);
}

// Undoes LocalToParent in reverse order: translation, rotation, scale. A scale near zero in x or y
// cannot be inverted and fails; in z it just yields 0.
bool RectTransform::ParentToLocal(Vector3 p, Vector3& out) const {
    const Transform& t = transform();
    const Vector3 scale = t.localScale();
    constexpr float kTiny = 1e-12f;
    if (Mathf::Abs(scale.x) < kTiny || Mathf::Abs(scale.y) < kTiny) return false;
    const Vector3 unrotated = Quaternion::Inverse(t.localRotation()) * (p - t.localPosition());
    out = {unrotated.x / scale.x, unrotated.y / scale.y,
           Mathf::Abs(scale.z) < kTiny ? 0 : unrotated.z / scale.z};
    return true;
}

// Recurses to the root first, so the screen size is checked before the Transforms on the path are
// applied. On a 1000 x 600 root with pivot 0.5, screen point (500, 300) becomes (0, 0).
bool RectTransform::ScreenToLocal3(Vector2 screenPoint, Vector3& out) const {
    RectTransform* parent = parentRectTransform();
    if (!parent) {
        CheckScreenSize();
        const Rect root = RootRect();
        out = {screenPoint.x + root.x, screenPoint.y + root.y, 0};
        return true;
    }
    Vector3 inParent;
    return parent->ScreenToLocal3(screenPoint, inParent) && ParentToLocal(inParent, out);
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& localPoint) const {
    Vector3 p;
    if (!ScreenToLocal3(screenPoint, p)) return false;
    localPoint = {p.x, p.y};
    return true;
}

Vector2 RectTransform::LocalPointToScreenPoint(Vector2 localPoint) const {
    Vector3 p{localPoint.x, localPoint.y, 0};
    const RectTransform* rt = this;
    // The loop ends at the root without applying its Transform; only its pivot offset is removed
    // below.
    while (RectTransform* parent = rt->parentRectTransform()) {
        p = rt->LocalToParent(p);
        rt = parent;
    }
    rt->CheckScreenSize();
    const Rect root = rt->RootRect();
    return {p.x - root.x, p.y - root.y};
}

Rect RectTransform::GetWorldRect() const {
    // Calling rect() first brings the layout up to date with the screen before the corners are
    // mapped. Rotation can make any corner the outermost, so all four are needed.
    const Rect r = rect();
    const Vector2 corners[4] = {
        {r.xMin(), r.yMin()}, {r.xMax(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}};
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Vector2 lo{kInf, kInf};
    Vector2 hi{-kInf, -kInf};
    for (const Vector2& corner : corners) {
        const Vector2 s = LocalPointToScreenPoint(corner);
        lo = Vector2::Min(lo, s);
        hi = Vector2::Max(hi, s);
    }
    return {lo, hi - lo};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    Vector2 local;
    return ScreenPointToLocalPoint(screenPoint, local) && rect().Contains(local);
}

}  // namespace engine
