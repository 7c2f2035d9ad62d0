/*
 * Looks up clips and states by scanning in order for an exact name. The returned pointers refer
 * into the controller's own vectors, so changing those vectors can invalidate them.
 */
#include "engine/animation/AnimatorController.h"

namespace engine {

const AnimationClip* AnimatorController::FindClip(std::string_view clipName) const {
    for (const AnimationClip& clip : animationClips)
        if (clip.name == clipName) return &clip;
    return nullptr;
}

const AnimatorState* AnimatorController::FindState(int layer, std::string_view stateName) const {
    if (layer < 0 || size_t(layer) >= layers.size()) return nullptr;
    for (const AnimatorState& state : layers[size_t(layer)].states)
        if (state.name == stateName) return &state;
    return nullptr;
}

}  // namespace engine
