#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "game/app/ui/View.h"

// The quit confirmation: Escape in the main menu opens it, Escape again closes it. The first
// instance registers.
class ExitWindowHandler : public engine::Behaviour {
public:
    static engine::Ref<ExitWindowHandler>& Instance();

    engine::Ref<View> exitPanel;
    bool isExit = false;

    void Awake() override;
    void Update() override;

    // Quits when the panel's close animation completes (the panel must use an animated type).
    void ExitGame();
    void CancelExit();
};
