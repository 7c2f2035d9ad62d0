/*
 * Shows the guide that fits the input method and records that it was seen. The keyboard panel is
 * recorded at once, the touch guide by its coroutine after the last picture, and closing records
 * either.
 */
#include "game/settings/ControlsGuide.h"

#include "game/app/Utils.h"
#include "game/app/ui/View.h"

void ControlsGuide::OnPlayButtonClicked() {
    if (!LocalPreferences::Get(LocalPreferences::GUIDE_KEY)) ShowGuide();
}

void ControlsGuide::ShowGuide() {
    if (Utils::isTouchControls()) {
        // Two running sequences would switch the same pictures on and off against each other.
        if (touchGuide_) StopCoroutine(touchGuide_);
        touchGuide_ = StartCoroutine(StartTouchControlsGuide());
        return;
    }
    if (keyboardControlsGuidePanel) keyboardControlsGuidePanel->Show();
    MarkShown();
}

void ControlsGuide::CloseGuide() {
    if (touchGuide_) StopCoroutine(touchGuide_);
    if (touchControlsGuidePanel) touchControlsGuidePanel->Hide();
    if (keyboardControlsGuidePanel) keyboardControlsGuidePanel->Hide();
    MarkShown();
}

void ControlsGuide::MarkShown() {
    LocalPreferences::Set(LocalPreferences::GUIDE_KEY, true);
}

engine::Coroutine ControlsGuide::StartTouchControlsGuide() {
    if (touchControlsGuidePanel) touchControlsGuidePanel->Show();
    for (auto& guide : guides)
        if (guide) guide->SetActive(false);
    // Each picture joins the ones already shown.
    for (size_t i = 0; i < guides.size(); ++i) {
        // Three pictures with a wait of 1 appear at about 0, 1 and 2 seconds; an empty entry still
        // takes its wait.
        if (i > 0) co_await engine::WaitForSeconds(waitTimeForEachGuide);
        if (guides[i]) guides[i]->SetActive(true);
    }
    MarkShown();
}
