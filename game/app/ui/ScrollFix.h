#pragma once

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

// Keeps a scroll view's content pinned to the top-left corner while its layout settles in the first
// frame, with clamped movement meanwhile.
class ScrollFix : public engine::Behaviour {
public:
    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> content;
    bool StopFix = false;
    engine::ScrollRect::MovementType previosuMovementType = engine::ScrollRect::MovementType::Elastic;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void PinTopLeft();
    engine::Coroutine Settle();
};
