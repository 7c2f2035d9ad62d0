#include "game/app/ui/ViewManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "game/app/Registration.h"
#include "game/app/ui/ExitWindowHandler.h"

engine::Ref<ViewManager>& ViewManager::Instance() {
    return engine::App::Current().Instance<ViewManager>();
}

void ViewManager::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void ViewManager::Start() {
    isCurrentViewMenu_ = static_cast<bool>(defaultView);
}

bool ViewManager::Contains(const View& view) const {
    return std::any_of(stack.begin(), stack.end(),
                       [&](const engine::Ref<View>& v) { return v.Get() == &view; });
}

void ViewManager::PushToStack(View& view) {
    if (Contains(view) || defaultView.Get() == &view || !view.pushToStack) return;
    stack.emplace_back(view);
    isCurrentViewMenu_ = false;
    OnCurrentViewChanged.Raise(false);
}

void ViewManager::PopFromStack(View& view) {
    if (defaultView.Get() != &view)
        std::erase_if(stack, [&](const engine::Ref<View>& v) { return v.Get() == &view; });
    // Every close while nothing is stacked reports the menu as current again, so listeners that
    // hide something for a stacked panel always get their "menu is back" signal.
    if (stack.empty()) {
        isCurrentViewMenu_ = static_cast<bool>(defaultView);
        OnCurrentViewChanged.Raise(true);
    }
}

void ViewManager::DropDestroyedView(View& view) {
    // Entries that already read as gone go too: the view may no longer answer to its own handle.
    const size_t before = stack.size();
    std::erase_if(stack, [&](const engine::Ref<View>& v) { return !v || v.Get() == &view; });
    if (stack.size() == before || !stack.empty()) return;
    isCurrentViewMenu_ = static_cast<bool>(defaultView);
    OnCurrentViewChanged.Raise(true);
}

void ViewManager::LateUpdate() {
    if (!app().input().GetKeyDown(engine::KeyCode::Escape)) return;
    if (isCurrentViewMenu_ || stack.empty()) return;
    // The quit dialog owns Escape while it is open.
    if (auto* exit = ExitWindowHandler::Instance().Get()) {
        if (View* panel = exit->exitPanel.Get(); panel && panel->gameObject().activeSelf()) return;
    }
    View* top = stack.back().Get();
    if (top && top->closeViewOnBackPress) top->Hide();
}
