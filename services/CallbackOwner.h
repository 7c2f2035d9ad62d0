#pragma once

#include "engine/Object.h"
#include "engine/Ref.h"

namespace services {

// Remembers the owner a service callback was registered with, so that it is skipped once that
// owner has been destroyed. Without an owner the callback always runs.
class CallbackOwner {
public:
    explicit CallbackOwner(const engine::Object* owner = nullptr)
        : ref_(owner), hasOwner_(owner != nullptr) {}
    bool Alive() const { return !hasOwner_ || ref_.IsAlive(); }

private:
    engine::Ref<const engine::Object> ref_;
    bool hasOwner_;
};

}  // namespace services
