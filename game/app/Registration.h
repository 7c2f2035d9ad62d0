#pragma once

#include "engine/App.h"
#include "engine/Ref.h"

// Registers `self` as its class's per-App instance when none is registered (an instance whose
// object was destroyed counts as none). Returns whether `self` is now the instance.
template <class T>
bool RegisterFirstInstance(T& self) {
    engine::Ref<T>& instance = self.app().template Instance<T>();
    if (!instance) instance = engine::Ref<T>(self);
    return instance.Get() == &self;
}
