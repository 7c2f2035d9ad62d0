#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Shows the control hints that fit the device: the touch ones on touch devices, else the keyboard ones.
class KeyIcons : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> keys, mobKeys;

    void Start() override;
};
