#pragma once

#include "engine/Behaviour.h"

namespace engine {

// One effect of a post-processing profile; the renderer runs it only while active.
struct VolumeOverride {
    bool active = false;
};

// The effects a post-processing volume's profile carries.
struct PostProcessProfile {
    VolumeOverride bloom;
    VolumeOverride motionBlur;
};

// A post-processing volume on a camera's object: while enabled, the renderer applies its profile's
// active effects to that camera (when the camera renders post-processing).
class PostProcessVolume : public Behaviour {
public:
    PostProcessProfile profile;
};

}  // namespace engine
