#pragma once

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

// A weak handle to a transform: empty once its object is destroyed (transforms live and die with
// their object, which is what the handle watches).
class TransformRef {
public:
    TransformRef() = default;
    TransformRef(engine::Transform* target) : object_(target ? &target->gameObject() : nullptr) {}
    TransformRef(engine::Transform& target) : object_(target.gameObject()) {}

    engine::Transform* Get() const {
        engine::GameObject* object = object_.Get();
        return object ? &object->transform() : nullptr;
    }
    engine::Transform* operator->() const { return Get(); }
    engine::Transform& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    engine::Ref<engine::GameObject> object_;
};
