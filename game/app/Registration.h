#pragma once

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Whether a registered instance still counts: its object was not destroyed, nor is it being
// destroyed at the end of this frame (a scene that replaces an object in the same frame finds the
// place free).
template <class T>
bool InstanceCounts(const engine::Ref<T>& instance) {
    T* target = instance.Get();
    return target && !target->IsDestroyPending() && !target->gameObject().IsDestroyPending();
}

// Registers `self` as its class's per-App instance when none counts as registered. Returns whether
// `self` is now the instance.
template <class T>
bool RegisterFirstInstance(T& self) {
    engine::Ref<T>& instance = self.app().template Instance<T>();
    if (!InstanceCounts(instance)) instance = engine::Ref<T>(self);
    return instance.Get() == &self;
}
