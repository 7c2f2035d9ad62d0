#pragma once

#include "engine/Behaviour.h"
#include "engine/math/Color.h"

namespace engine {

// A coloured outline drawn around every renderer of its object and the objects below it, seen
// through other geometry with OutlineAll. Enabled draws it, disabled removes it.
class Outline : public Behaviour {
public:
    enum class Mode { OutlineAll, OutlineVisible, OutlineHidden };

    Mode mode = Mode::OutlineAll;
    Color color = Color::white();
    float width = 2;  // screen pixels
};

}  // namespace engine
