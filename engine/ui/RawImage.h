#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"

namespace engine {

// A texture drawn over a user-interface element, tinted by `color`. `uvRect` is the part of the
// texture shown, in texture coordinates (0..1 covers it once); the texture repeats outside 0..1, so
// moving the rectangle scrolls the picture.
class RawImage : public Behaviour {
public:
    // Name of the texture to draw; empty draws a plain rectangle of `color`.
    std::string texture;
    Color color = Color::white();
    Rect uvRect{0, 0, 1, 1};
};

}  // namespace engine
