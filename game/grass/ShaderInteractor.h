#pragma once

#include "engine/Behaviour.h"

// Bends grass around its object's position within `radius`.
class ShaderInteractor : public engine::Behaviour {
public:
    float radius = 1;
};
