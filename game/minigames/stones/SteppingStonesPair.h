#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"

class SteppingStone;

// Two stones side by side; one of them is rigged.
class SteppingStonesPair : public engine::Behaviour {
public:
    engine::Ref<SteppingStone> steppingStone_1;
    engine::Ref<SteppingStone> steppingStone_2;
};
