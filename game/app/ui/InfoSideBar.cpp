/*
 * Shows one hint at a time: ShowSideBar applies the style of the requested kind, activates the bar
 * and may arm a named timer that ends in HideSideBar.
 */
#include "game/app/ui/InfoSideBar.h"

#include "game/app/Registration.h"

namespace {
constexpr const char* kHideTimer = "HideSideBar";
}

engine::Ref<InfoSideBar>& InfoSideBar::Instance() {
    return engine::App::Current().Instance<InfoSideBar>();
}

void InfoSideBar::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void InfoSideBar::ShowSideBar(SIDEBAR_TYPE sideBarType, const std::string& text, float duration) {
    isSideBarActive_ = true;
    openedSideBarType_ = sideBarType;
    for (const SideBar& style : sideBars) {
        // The first entry of the kind wins. Without a match the bar still opens, with the colour
        // and icon it had before.
        if (style.sideBarType != sideBarType) continue;
        if (auto* bar = sideBarObject.Get()) {
            if (auto* image = bar->GetComponent<engine::Image>()) image->color = style.sideBarColor;
        }
        if (auto* logo = sideBarLogoImage.Get()) logo->sprite = style.sideBarSprite;
        break;
    }
    if (auto* label = sideBarText.Get()) label->text = text;
    if (auto* bar = sideBarObject.Get()) bar->SetActive(true);
    // An earlier hint's timer would otherwise cut this hint short.
    CancelInvoke(kHideTimer);
    // A duration of 0 or less arms no timer, so the hint stays until something else hides it. A 5
    // s hint at 0 s followed by another at 3 s hides at 8 s, not at 5 s.
    if (duration > 0)
        Invoke(
            kHideTimer, [this] { HideSideBar(); }, duration);
}

void InfoSideBar::HideSideBar() {
    if (auto* bar = sideBarObject.Get()) bar->SetActive(false);
    isSideBarActive_ = false;
}
