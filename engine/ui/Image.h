#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Mathf.h"

namespace engine {

// A picture on a user-interface element: a tint colour and a sprite by name. With raycastTarget
// (and enabled) it makes its element a target of pointer hit tests.
class Image : public Behaviour {
public:
    Color color = Color::white();
    // Name of the sprite to draw; empty draws a plain rectangle of `color`.
    std::string sprite;
    bool raycastTarget = true;

    // Shown fraction for filled images, 0..1 (clamped on set).
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

private:
    float fillAmount_ = 1;
};

}  // namespace engine
