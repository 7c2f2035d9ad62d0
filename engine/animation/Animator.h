#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/animation/AnimatorController.h"

namespace engine {

class Renderer;

// When an animator advances. AlwaysAnimate: every frame while enabled. CullUpdateTransforms and
// CullCompletely: only while a renderer of its object or below is visible (the render back end
// reports visibility; without one every shown renderer counts as visible). An object tree without
// any renderer has nothing to cull by and always animates. The headless model does not
// pose bones, so the two culling modes behave alike here.
enum class AnimatorCullingMode { AlwaysAnimate, CullUpdateTransforms, CullCompletely };

// What a layer is playing now.
struct AnimatorStateInfo {
    std::string_view name;     // "" when the layer has no state
    float length = 0;          // the state's clip length in seconds (0 without a clip)
    float normalizedTime = 0;  // time in the state / length: 1 at the end of the first pass
    bool loop = false;
    bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

// The character's animation state: named parameters (float, integer, bool, trigger) and, per layer,
// the current state of its controller's state machine, with clip time and clip events.
//
// Rules:
// - Setting a parameter creates it; reading a missing one gives 0 / false. A parameter has the kind
//   of its latest setter. A trigger stays set until a transition consumes it or it is reset.
// - Each frame, while enabled and (see cullingMode) visible, every layer first takes the first
//   transition that holds (any-state transitions, then the current state's), entering its
//   destination at time 0, then advances by deltaTime × speed × the state's speed. Clip events fire
//   once for each time the playback passes their time, in time order, through clipEvent; a looping
//   clip fires them again on each pass, a clip that does not loop holds at its end.
// - Without a controller (or for a state the controller lacks) a layer's state is only a name:
//   Play and SetLayerState record it, with no clip.
// - version() changes whenever a parameter value or a layer's state changes: the network sync uses
//   it as a dirty check. Clip time alone does not change it.
class Animator : public Behaviour {
public:
    enum class Kind : uint8_t { Float, Int, Bool, Trigger };
    struct Parameter {
        std::string name;
        Kind kind = Kind::Float;
        float floatValue = 0;
        int intValue = 0;
        bool boolValue = false;  // also a trigger's set state
        float dampVelocity = 0;  // rate of change kept by the damped SetFloat
    };

    AnimatorCullingMode cullingMode = AnimatorCullingMode::CullUpdateTransforms;
    float speed = 1;  // playback rate of every layer

    // Raised with the event's function name when a playing clip passes one of its events.
    Event<const std::string&> clipEvent;

    // The state machine; setting it puts every layer into its default state at time 0.
    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return controller_; }
    void SetController(std::shared_ptr<const AnimatorController> controller);

    void SetFloat(std::string_view name, float value);
    // Moves the float towards `value` as a critically damped spring that would take about `dampTime`
    // seconds to get there, over one step of `deltaTime` seconds. dampTime <= 0 sets it at once.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    void SetInteger(std::string_view name, int value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    bool IsTriggerSet(std::string_view name) const;
    // True (and clears it) when the trigger was set.
    bool ConsumeTrigger(std::string_view name);

    // Switches a layer to the named state at `normalizedTime` (0 = start) unless it is already in it.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state name of a layer ("" until it has one). SetLayerState is Play from the start.
    void SetLayerState(int layer, std::string_view state) { Play(state, layer); }
    const std::string& GetLayerState(int layer) const;
    // Layers with a state: the controller's layers, or as many as were given names.
    int layerCount() const { return int(layers_.size()); }

    const std::vector<Parameter>& parameters() const { return parameters_; }
    uint64_t version() const { return version_; }
    // Triggers set since the last call, oldest first (the sync sends them once each).
    void TakeFiredTriggers(std::vector<std::string>& out);

    // Advances every layer by `deltaTime` seconds of clip time (before `speed`). Update calls it with
    // the frame time; tests may call it directly.
    void Advance(float deltaTime);

    void Update() override;

private:
    static constexpr int kMaxPassesPerStep = 64;

    struct Layer {
        std::string state;
        const AnimatorState* def = nullptr;  // the controller's state, or null
        const AnimationClip* clip = nullptr;
        float time = 0;  // seconds into the clip
    };

    Parameter& Get(std::string_view name, Kind kind);
    const Parameter* Find(std::string_view name) const;
    Parameter* FindMutable(std::string_view name);
    Layer& LayerAt(int layer);
    void Enter(Layer& layer, int index, std::string_view state, float normalizedTime);
    bool Holds(const AnimatorCondition& condition) const;
    bool TryTransitions(Layer& layer, int index, const std::vector<AnimatorTransition>& transitions);
    void AdvanceLayer(Layer& layer, float dt);
    void FireEvents(const AnimationClip& clip, float from, float to, bool includeEnd);
    bool Visible();

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<Parameter> parameters_;
    std::vector<Layer> layers_;
    std::vector<std::string> fired_;
    std::string noState_;
    uint64_t version_ = 0;
    std::vector<Renderer*> renderers_;  // reused by the visibility test
};

}  // namespace engine
