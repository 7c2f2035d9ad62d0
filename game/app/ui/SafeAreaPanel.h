#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/ui/RectTransform.h"

// Fits a panel into the screen's safe area (notches, rounded corners), with equal insets left and
// right.
class SafeAreaPanel : public engine::Behaviour {
public:
    engine::Ref<engine::RectTransform> rectTransform;

    void Awake() override;
    void RefreshPanel(engine::Rect safeArea);
};
