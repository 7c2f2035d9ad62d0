/*
 * Walks the objects of the active scene, then those of the persistent one, skipping objects
 * already marked for destruction, and builds the typed searches on that walk.
 */
#pragma once

// Template parts of engine/App.h that need the object types.
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace engine {

template <class F>
void App::ForEachObject(bool includeInactive, F&& fn) {
    for (Scene* scene : {activeScene_.get(), persistentScene_.get()}) {
        for (auto& object : scene->objects()) {
            if (object->IsDestroyPending()) continue;
            if (!includeInactive && !object->activeInHierarchy()) continue;
            // A false from fn ends the whole walk, the persistent scene included, which is how
            // FindObjectOfType stops at its first match.
            if (!fn(*object)) return;
        }
    }
}

template <class T>
T* App::FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    ForEachObject(includeInactive, [&](GameObject& object) {
        found = object.GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <class T>
void App::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) {
    ForEachObject(includeInactive, [&](GameObject& object) {
        object.GetComponents(out);
        return true;
    });
}

}  // namespace engine
