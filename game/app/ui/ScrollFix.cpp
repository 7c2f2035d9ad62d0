/*
 * Awake pins the content and clamps movement, Update repeats the pin each frame, and Settle ends
 * both at the end of the first frame by setting StopFix and restoring the saved movement type.
 */
#include "game/app/ui/ScrollFix.h"

#include "engine/GameObject.h"

void ScrollFix::Awake() {
    scrollRect = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
    if (auto* scroll = scrollRect.Get()) {
        content = scroll->content;
        PinTopLeft();
        // Saved before it is overwritten, because Settle puts it back.
        previosuMovementType = scroll->movementType;
        scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    }
}

void ScrollFix::Start() {
    StartCoroutine(Settle());
}

engine::Coroutine ScrollFix::Settle() {
    PinTopLeft();
    co_await engine::WaitForEndOfFrame();
    // From here Update leaves the content alone, or the user could not scroll; the pin below
    // catches what the layout moved during this frame.
    StopFix = true;
    PinTopLeft();
    if (auto* scroll = scrollRect.Get()) scroll->movementType = previosuMovementType;
}

void ScrollFix::Update() {
    if (!StopFix) PinTopLeft();
}

void ScrollFix::OnDisable() {
    PinTopLeft();
}

void ScrollFix::PinTopLeft() {
    auto* rect = content.Get();
    if (!rect) return;
    // Left offset is the x of offsetMin; the top offset is stored negated in the y of offsetMax.
    engine::Vector2 min = rect->offsetMin();
    // Only x changes: an offsetMin of (30, -200) becomes (0, -200).
    rect->SetOffsetMin({0, min.y});
    engine::Vector2 max = rect->offsetMax();
    rect->SetOffsetMax({max.x, 0});
}
