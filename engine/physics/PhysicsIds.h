#pragma once

#include "engine/SlotTable.h"

namespace engine {

// A physics component's handle to the record the physics world keeps for it.
struct ColliderRecord;
struct BodyRecord;
struct JointRecord;
using ColliderId = SlotId<ColliderRecord>;
using BodyId = SlotId<BodyRecord>;
using JointId = SlotId<JointRecord>;

}  // namespace engine
