#include "game/app/ui/AutoScroll.h"

#include <algorithm>

#include "engine/App.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"

engine::Ref<AutoScroll>& AutoScroll::Instance() {
    return engine::App::Current().Instance<AutoScroll>();
}

void AutoScroll::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void AutoScroll::StartScroll() {
    enableScroll = true;
    if (running_) StopCoroutine(running_);
    running_ = StartCoroutine(Passes());
}

void AutoScroll::StopScroll() {
    enableScroll = false;
}

engine::Coroutine AutoScroll::Passes() {
    while (true) {
        if (!enableScroll) {
            Utils::DebugLog("Stopped Scrolling");
            co_return;
        }
        if (auto* scroll = scrollRect.Get()) scroll->SetHorizontalNormalizedPosition(0);
        float t = 0;
        // The pass that reaches 1 hands over to the next pass in the following frame, which starts
        // again from 0 and advances in that same frame.
        while (t < 1) {
            t += app().time().deltaTime / ScrollTime;
            if (auto* scroll = scrollRect.Get())
                scroll->SetHorizontalNormalizedPosition(std::clamp(t, 0.0f, 1.0f));
            co_await engine::NextFrame();
        }
    }
}
