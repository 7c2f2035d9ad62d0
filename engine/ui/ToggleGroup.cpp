/*
 * Keeps the list of member toggles and switches the others off when one goes on. The list holds
 * Refs that can become empty, so lookups skip those and Register and Unregister sweep them out.
 * Switching off goes through the toggles' own setters, which call back into AnyOtherToggleOn.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Toggle.h"

namespace engine {

bool ToggleGroup::AnyTogglesOn() const {
    return ActiveToggle() != nullptr;
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (const auto& ref : toggles_)
        if (Toggle* t = ref.Get(); t && t->isOn()) return t;
    return nullptr;
}

bool ToggleGroup::AnyOtherToggleOn(const Toggle& toggle) const {
    for (const auto& ref : toggles_)
        if (Toggle* t = ref.Get(); t && t != &toggle && t->isOn()) return true;
    return false;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool allowed = allowSwitchOff;
    // Toggle::Set reads this flag and would otherwise keep the last toggle on. Handlers that run
    // during the loop see it as true too.
    allowSwitchOff = true;
    // Handlers may join or leave toggles: walk a copy.
    std::vector<Ref<Toggle>> toggles = toggles_;
    for (auto& ref : toggles)
        if (Toggle* t = ref.Get()) notify ? t->SetIsOn(false) : t->SetIsOnWithoutNotify(false);
    allowSwitchOff = allowed;
}

void ToggleGroup::Register(Toggle& toggle) {
    std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
    // Registering twice leaves one entry. New toggles go to the end, so ActiveToggle looks in the
    // order of joining.
    if (std::find(toggles_.begin(), toggles_.end(), &toggle) == toggles_.end()) toggles_.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle& toggle) {
    std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
    // A copy here too, since SetIsOn raises handlers that can change toggles_ during the loop.
    std::vector<Ref<Toggle>> toggles = toggles_;
    for (auto& ref : toggles) {
        Toggle* t = ref.Get();
        if (!t || t == &toggle || !t->isOn()) continue;
        notify ? t->SetIsOn(false) : t->SetIsOnWithoutNotify(false);
    }
}

}  // namespace engine
