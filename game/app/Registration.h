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

// What a class does when a second instance registers while the first still counts. An instance
// whose object was destroyed counts as absent: the newcomer registers under every policy.
enum class InstancePolicy {
    // The registered instance stays; the newcomer lives on unregistered with its scene.
    FirstWins,
    // The newcomer takes the place and the older instance's object is destroyed.
    NewestWins,
    // The registered instance stays; the newcomer destroys its own object.
    LaterCopyDestroysItself,
};

template <class T>
struct InstanceRegistration {
    bool isInstance = false;  // the newcomer is now its class's instance
    T* replaced = nullptr;    // NewestWins: the older instance whose object is being destroyed
};

// Registers `self` as its class's per-App instance (`App::Instance<T>()`) under `policy`. Under
// NewestWins the replaced instance's object is destroyed after `destroyDelay` seconds.
template <class T>
InstanceRegistration<T> RegisterInstance(T& self, InstancePolicy policy, float destroyDelay = 0) {
    engine::Ref<T>& instance = self.app().template Instance<T>();
    T* current = InstanceCounts(instance) ? instance.Get() : nullptr;
    if (!current || current == &self) {
        instance = engine::Ref<T>(self);
        return {true, nullptr};
    }
    switch (policy) {
        case InstancePolicy::FirstWins:
            return {false, nullptr};
        case InstancePolicy::NewestWins:
            instance = engine::Ref<T>(self);
            self.app().Destroy(current->gameObject(), destroyDelay);
            return {true, current};
        case InstancePolicy::LaterCopyDestroysItself:
            self.app().Destroy(self.gameObject());
            return {false, nullptr};
    }
    return {false, nullptr};
}

// Shorthand for the FirstWins policy: whether `self` is now the instance.
template <class T>
bool RegisterFirstInstance(T& self) {
    return RegisterInstance(self, InstancePolicy::FirstWins).isInstance;
}
