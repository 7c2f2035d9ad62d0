#pragma once

#include "engine/animation/Animator.h"

namespace net {

// The animator state the network sync reads and writes is the engine's animator itself: its
// parameters, fired triggers and per-layer state names.
using AnimatorParameters = engine::Animator;

}  // namespace net
