#pragma once

#include <cstdint>

namespace engine {

// A physics component's handle to the record the physics world keeps for it. An id of a released
// record never finds the record that later takes its slot.
template <class Kind>
struct PhysicsId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    explicit operator bool() const { return index != UINT32_MAX; }
};

struct ColliderRecord;
struct BodyRecord;
struct JointRecord;
using ColliderId = PhysicsId<ColliderRecord>;
using BodyId = PhysicsId<BodyRecord>;
using JointId = PhysicsId<JointRecord>;

}  // namespace engine
