/*
 * Lets a UI element follow the pointer inside a bounding rectangle. Pointer events only set a
 * clamped target, Update eases the element towards it while the drag lasts, and the release
 * reports where it ended up.
 */
#include "game/settings/DraggableUI.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/math/Mathf.h"

void DraggableUI::Awake() {
    if (!rectTransform)
        rectTransform =
            engine::Ref<engine::RectTransform>(gameObject().GetComponent<engine::RectTransform>());
}

void DraggableUI::OnPointerDown(engine::PointerEventData& data) {
    isDragging = true;
    OnDrag(data);
}

void DraggableUI::OnDrag(engine::PointerEventData& data) {
    engine::RectTransform* bounds = boundsRect.Get();
    engine::RectTransform* own = rectTransform.Get();
    if (!bounds || !own) return;
    engine::Vector2 point;
    if (!bounds->ScreenPointToLocalPoint(data.position, point)) return;
    const engine::Rect outer = bounds->rect();
    const engine::Rect inner = own->rect();
    // The element's own edges narrow the range: bounds from -100 to 100 and an element from -20 to
    // 20 leave -80 to 80.
    targetPosition = {
        engine::Mathf::Clamp(point.x, outer.xMin() - inner.xMin(), outer.xMax() - inner.xMax()),
        engine::Mathf::Clamp(point.y, outer.yMin() - inner.yMin(), outer.yMax() - inner.yMax())};
}

void DraggableUI::Update() {
    if (!isDragging) return;
    // Capped at 1 so a long frame lands on the target: speed 10 and 0.2 seconds would otherwise
    // give 2.
    const float t = engine::Mathf::Clamp01(lerpSpeed * app().time().deltaTime);
    const engine::Vector3 current = transform().localPosition();
    transform().SetLocalPosition({engine::Mathf::Lerp(current.x, targetPosition.x, t),
                                  engine::Mathf::Lerp(current.y, targetPosition.y, t), 0});
}

void DraggableUI::OnPointerUp(engine::PointerEventData&) {
    isDragging = false;
    // Easing has stopped by now, so this position can fall short of the target.
    if (engine::RectTransform* own = rectTransform.Get()) onPointerUp.Raise(own->anchoredPosition());
}
