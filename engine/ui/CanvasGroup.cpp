/*
 * Answers whether CanvasGroups let an object take input or be hit, by walking from it up to its
 * root. One refusing group anywhere on that path decides the answer; with no groups the answer is
 * yes.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/GameObject.h"

namespace engine {

namespace {

// False when an enabled CanvasGroup on `object` or above it fails `allows`.
template <class Allows>
bool EveryGroup(const GameObject& object, Allows&& allows) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        for (const auto& component : t->gameObject().components()) {
            auto* group = dynamic_cast<const CanvasGroup*>(component.get());
            // Disabled or dying groups have no say, and a permissive inner group cannot override a
            // refusing outer one.
            if (group && group->enabled() && !group->IsDestroyPending() && !allows(*group)) return false;
        }
    return true;
}

}  // namespace

bool CanvasGroup::GroupsAllowInteraction(const GameObject& object) {
    return EveryGroup(object, [](const CanvasGroup& g) { return g.interactable; });
}

bool CanvasGroup::GroupsAllowRaycasts(const GameObject& object) {
    return EveryGroup(object, [](const CanvasGroup& g) { return g.blocksRaycasts; });
}

}  // namespace engine
