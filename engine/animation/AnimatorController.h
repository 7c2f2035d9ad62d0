#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A named call that a clip makes when its playback passes `time` (seconds from the clip's start).
struct AnimationEvent {
    float time = 0;
    std::string functionName;
};

// One animation as the animator sees it: a name, a length in seconds, whether it loops, and its
// events. The poses themselves belong to the renderer's back end.
struct AnimationClip {
    std::string name;
    float length = 0;  // seconds; 0 means the state is over as soon as it is entered
    bool loop = false;
    std::vector<AnimationEvent> events;
};

// A test of one parameter. If / IfNot read a bool or a trigger; Greater / Less read a float or an
// integer against `threshold`; Equals / NotEqual read an integer.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

// A way out of a state (or out of any state of the layer): taken when every condition holds and,
// with hasExitTime, once the state's normalised time has reached exitTime (1 = the clip's end).
// Taking it consumes the triggers its conditions read. A transition into the state the layer is
// already in is not taken unless canTransitionToSelf, but its triggers are still consumed, so a
// trigger that only restates the current state does not linger and fire later.
struct AnimatorTransition {
    std::string destination;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    std::string clip;  // name of the clip it plays; empty for a state without motion
    float speed = 1;   // playback rate of the clip
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorControllerLayer {
    std::string name;
    std::string defaultState;  // entered when the animator starts; the first state when empty
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;  // tried before the current state's own
};

// The state machine an animator runs: its clips and its layers. Content builds one per character
// kind and every animator of that kind shares it (std::shared_ptr<const AnimatorController>).
class AnimatorController {
public:
    std::string name;
    std::vector<AnimationClip> animationClips;
    std::vector<AnimatorControllerLayer> layers;

    // The first clip with that exact name, or null.
    const AnimationClip* FindClip(std::string_view clipName) const;
    // The state with that exact name in the layer, or null (also for a layer out of range).
    const AnimatorState* FindState(int layer, std::string_view stateName) const;
};

}  // namespace engine
