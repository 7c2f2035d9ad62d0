#pragma once

#include "engine/Behaviour.h"

namespace engine {

// A lens flare drawn over the view from its object's position while enabled. The renderer reads the
// camera's depth texture to hide it behind geometry.
class LensFlare : public Behaviour {};

}  // namespace engine
