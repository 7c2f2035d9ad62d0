#pragma once

#include "engine/Behaviour.h"

namespace engine {

class GameObject;

// Group settings for an element and everything below it: a shared alpha, whether its controls
// take input, and whether it can be hit by the pointer at all.
class CanvasGroup : public Behaviour {
public:
    // Multiplies the alpha of every graphic below, 0..1 (a drawing back end applies it).
    float alpha = 1;
    // False: no control (Selectable) in this group reacts to input.
    bool interactable = true;
    // False: pointer hit tests skip this object and its children.
    bool blocksRaycasts = true;

    // Whether every enabled CanvasGroup on `object` and its ancestors is interactable.
    static bool GroupsAllowInteraction(const GameObject& object);
    // Whether every enabled CanvasGroup on `object` and its ancestors blocks raycasts.
    static bool GroupsAllowRaycasts(const GameObject& object);
};

}  // namespace engine
