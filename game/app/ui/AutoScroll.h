#pragma once

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "engine/ui/ScrollRect.h"

// Scrolls a horizontal scroll view from start to end over and over (the game selection's strip).
// The first instance registers.
class AutoScroll : public engine::Behaviour {
public:
    static engine::Ref<AutoScroll>& Instance();

    engine::Ref<engine::ScrollRect> scrollRect;
    float ScrollTime = 4;  // seconds per pass
    bool enableScroll = false;

    void Awake() override;

    // Restarts the passes from position 0.
    void StartScroll();
    // The running pass finishes; no further pass begins.
    void StopScroll();

private:
    engine::Coroutine Passes();
    engine::CoroutineHandle running_;
};
