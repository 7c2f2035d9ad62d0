#pragma once

#include "engine/Behaviour.h"

// Click-sound hook for buttons.
class ButtonSound : public engine::Behaviour {
public:
    // Plays the shared click sound when a sound manager exists.
    void PlayButtonSound();
};
