#pragma once

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/math/Vector3.h"

// The box a scene spawns players in: point1's world position is the lower corner on each axis,
// point2's the upper one.
class SpawnRange : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> point1;
    engine::Ref<engine::GameObject> point2;

    engine::Vector3 lower() const { return point1 ? point1->transform().position() : engine::Vector3(); }
    engine::Vector3 upper() const { return point2 ? point2->transform().position() : engine::Vector3(); }
};
