#pragma once

#include <string_view>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

class TouchField;

// Feeds the touch look area's deltas to the spectator camera rig through the rig's global input-axis
// hook, which it installs when it starts and removes when it goes. The pause menu stops it.
class TouchCine : public engine::Behaviour {
public:
    static constexpr const char* MOUSE_X = "Mouse X";
    static constexpr const char* MOUSE_Y = "Mouse Y";

    engine::Ref<TouchField> touchField;
    float sensX = 1;  // divisors, written by the touch controls' sensitivity settings
    float sensY = 1;
    bool enableCamMovement = true;

    void stopMovement() { enableCamMovement = false; }
    void continueMovement() { enableCamMovement = true; }
    // The value the spectator camera rig reads for an input axis.
    float HandleAxisInputDelegate(std::string_view axisName);

    void Start() override;
    void OnDestroy() override;

private:
    void TakeTouchField();
};
