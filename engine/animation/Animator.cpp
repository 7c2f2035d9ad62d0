/*
 * Runs a layered state machine over named parameters and plays the clip of each layer's current
 * state. Update skips culled objects, and otherwise Advance lets each layer take at most one
 * transition before moving its clip time and raising the events passed. Enter resolves a state
 * name to the controller's state and clip, so a layer's pointers stay valid only while controller_
 * holds that controller unchanged. Parameters are shared by all layers, which are handled in index
 * order.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Renderer.h"

namespace engine {

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // Clearing before the resize drops old clip pointers and times, so no layer keeps anything
    // from the previous controller. Parameters are left alone.
    layers_.clear();
    if (!controller_) return;
    layers_.resize(controller_->layers.size());
    for (size_t i = 0; i < controller_->layers.size(); ++i) {
        const AnimatorControllerLayer& def = controller_->layers[i];
        std::string_view start = def.defaultState;
        if (start.empty() && !def.states.empty()) start = def.states.front().name;
        Enter(layers_[i], int(i), start, 0);
    }
    ++version_;
}

Animator::Parameter& Animator::Get(std::string_view name, Kind kind) {
    if (Parameter* p = FindMutable(name)) {
        // Only the kind changes; values stored under another kind stay in their own fields. The
        // returned reference points into parameters_, so adding another parameter may invalidate
        // it.
        p->kind = kind;
        return *p;
    }
    parameters_.push_back(Parameter{std::string(name), kind});
    return parameters_.back();
}

Animator::Parameter* Animator::FindMutable(std::string_view name) {
    for (Parameter& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Parameter* Animator::Find(std::string_view name) const {
    for (const Parameter& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

void Animator::SetFloat(std::string_view name, float value) {
    Parameter& p = Get(name, Kind::Float);
    // Reset even when the value is unchanged, so that a later damped call starts from rest.
    p.dampVelocity = 0;
    if (p.floatValue == value) return;
    p.floatValue = value;
    ++version_;
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    if (dampTime <= 0) return SetFloat(name, value);
    Parameter& p = Get(name, Kind::Float);
    // SmoothDamp also updates dampVelocity, which carries the motion from one call to the next.
    const float next = Mathf::SmoothDamp(p.floatValue, value, p.dampVelocity, dampTime, deltaTime);
    if (p.floatValue == next) return;
    p.floatValue = next;
    ++version_;
}

void Animator::SetInteger(std::string_view name, int value) {
    Parameter& p = Get(name, Kind::Int);
    if (p.intValue == value) return;
    p.intValue = value;
    ++version_;
}

void Animator::SetBool(std::string_view name, bool value) {
    Parameter& p = Get(name, Kind::Bool);
    if (p.boolValue == value) return;
    p.boolValue = value;
    ++version_;
}

void Animator::SetTrigger(std::string_view name) {
    Get(name, Kind::Trigger).boolValue = true;
    // Recorded on each call, even if the trigger is already set. Consuming or resetting it later
    // does not remove the entry, so TakeFiredTriggers still reports it.
    fired_.emplace_back(name);
    ++version_;
}

void Animator::ResetTrigger(std::string_view name) {
    Parameter& p = Get(name, Kind::Trigger);
    if (!p.boolValue) return;
    p.boolValue = false;
    ++version_;
}

float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->floatValue : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->intValue : 0;
}

bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Find(name);
    return p && p->kind == Kind::Bool && p->boolValue;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const Parameter* p = Find(name);
    return p && p->kind == Kind::Trigger && p->boolValue;
}

bool Animator::ConsumeTrigger(std::string_view name) {
    if (!IsTriggerSet(name)) return false;
    ResetTrigger(name);
    return true;
}

Animator::Layer& Animator::LayerAt(int layer) {
    // Growing may move the layers and invalidate references to them. Setting layer 3 first also
    // creates layers 0 to 2, with empty state names.
    if (size_t(layer) >= layers_.size()) layers_.resize(size_t(layer) + 1);
    return layers_[size_t(layer)];
}

void Animator::Enter(Layer& layer, int index, std::string_view state, float normalizedTime) {
    layer.state = std::string(state);
    // Both pointers stay null when the lookup fails, leaving the layer with just a name. Callers
    // raise version_ themselves.
    layer.def = controller_ ? controller_->FindState(index, state) : nullptr;
    layer.clip = layer.def && controller_ ? controller_->FindClip(layer.def->clip) : nullptr;
    // Converts a fraction of the clip to seconds: 0.5 in a 2 second clip starts at 1 second.
    layer.time = layer.clip ? normalizedTime * layer.clip->length : 0;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (layer < 0 || layer > 255) return;
    Layer& l = LayerAt(layer);
    // Asking for the current state does not restart it, and normalizedTime is then ignored.
    if (l.state == stateName) return;
    Enter(l, layer, stateName, normalizedTime);
    ++version_;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || size_t(layer) >= layers_.size()) return info;
    const Layer& l = layers_[size_t(layer)];
    // The name is a view of the layer's own string, so it must not be kept past the next state
    // change.
    info.name = l.state;
    if (l.clip) {
        info.length = l.clip->length;
        info.loop = l.clip->loop;
        // A clip of length 0 counts as finished, so an exit time of 1 is met at once. Without a
        // clip the value stays 0.
        info.normalizedTime = l.clip->length > 0 ? l.time / l.clip->length : 1;
    }
    return info;
}

const std::string& Animator::GetLayerState(int layer) const {
    return layer >= 0 && size_t(layer) < layers_.size() ? layers_[size_t(layer)].state : noState_;
}

void Animator::TakeFiredTriggers(std::vector<std::string>& out) {
    out.clear();
    out.swap(fired_);
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const Parameter* p = Find(c.parameter);
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return p && (p->kind == Kind::Bool || p->kind == Kind::Trigger) && p->boolValue;
        case AnimatorConditionMode::IfNot:
            // A missing parameter counts as a cleared bool here, and as 0 in the numeric
            // comparisons below.
            return !p || ((p->kind == Kind::Bool || p->kind == Kind::Trigger) && !p->boolValue);
        case AnimatorConditionMode::Greater:
        case AnimatorConditionMode::Less: {
            const float v = !p ? 0.0f : p->kind == Kind::Int ? float(p->intValue) : p->floatValue;
            return c.mode == AnimatorConditionMode::Greater ? v > c.threshold : v < c.threshold;
        }
        case AnimatorConditionMode::Equals:
            // The threshold is truncated to an integer, so 2.9 compares as 2.
            return (p ? p->intValue : 0) == int(c.threshold);
        case AnimatorConditionMode::NotEqual:
            return (p ? p->intValue : 0) != int(c.threshold);
    }
    return false;
}

bool Animator::TryTransitions(Layer& layer, int index, const std::vector<AnimatorTransition>& transitions) {
    const float normalized = GetCurrentAnimatorStateInfo(index).normalizedTime;
    for (const AnimatorTransition& t : transitions) {
        if (t.hasExitTime && normalized < t.exitTime) continue;
        // An empty condition list passes. Triggers are cleared only after all conditions hold, so
        // a transition that fails leaves them set for the next ones.
        if (!std::all_of(t.conditions.begin(), t.conditions.end(), [&](auto& c) { return Holds(c); }))
            continue;
        for (const AnimatorCondition& c : t.conditions)
            if (const Parameter* p = Find(c.parameter); p && p->kind == Kind::Trigger)
                ResetTrigger(c.parameter);
        if (t.destination == layer.state && !t.canTransitionToSelf) continue;
        Enter(layer, index, t.destination, 0);
        ++version_;
        return true;
    }
    return false;
}

void Animator::FireEvents(const AnimationClip& clip, float from, float to, bool includeEnd) {
    // The clip's events are few; walk them in time order without sorting a copy.
    float last = -1;
    for (;;) {
        const AnimationEvent* next = nullptr;
        for (const AnimationEvent& e : clip.events) {
            // The range includes `from` but not `to`, so an event exactly where one step ends and
            // the next begins fires once, in the later step.
            const bool inside = e.time >= from && (e.time < to || (includeEnd && e.time == to));
            if (inside && e.time > last && (!next || e.time < next->time)) next = &e;
        }
        if (!next) return;
        // Events sharing one time fire in list order.
        for (const AnimationEvent& e : clip.events)
            if (e.time == next->time) clipEvent.Raise(e.functionName);
        last = next->time;
    }
}

void Animator::AdvanceLayer(Layer& layer, float dt) {
    const AnimationClip* clip = layer.clip;
    // A paused or negative step changes nothing; clips do not play backwards.
    if (!clip || dt <= 0) return;
    const float rate = layer.def ? layer.def->speed : 1;
    float from = layer.time;
    float to = from + dt * rate;
    if (clip->length <= 0) return;
    if (!clip->loop) {
        if (from >= clip->length) return;
        // The end is normally excluded from a step, so the last one must include it for an event
        // placed exactly at the clip's length. Later steps return above, so it does not repeat.
        const bool reachesEnd = to >= clip->length;
        to = std::min(to, clip->length);
        FireEvents(*clip, from, to, reachesEnd);
        layer.time = to;
        return;
    }
    // A looping clip. layer.time counts on across passes (normalizedTime 2.5 = halfway through the
    // third pass); each pass fires the events it covers. A step longer than many passes is bounded.
    const float len = clip->length;
    // With length 2, a step from 3 to 4.5 starts at pass 2 and fires events in 1 to 2, then in 0
    // to 0.5 of the next pass.
    float passStart = std::floor(from / len) * len;
    for (int passes = 0; passStart < to && passes < kMaxPassesPerStep; ++passes, passStart += len)
        FireEvents(*clip, std::max(from, passStart) - passStart, std::min(to, passStart + len) - passStart,
                   false);
    // Time moves the whole step even when the pass limit was hit; events of the passes beyond it
    // are dropped.
    layer.time = to;
}

void Animator::Advance(float deltaTime) {
    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer& layer = layers_[i];
        if (controller_ && i < controller_->layers.size()) {
            // The state's own transitions are tried only if no any-state transition was taken. A
            // trigger consumed by one layer is already clear for the layers after it.
            if (!TryTransitions(layer, int(i), controller_->layers[i].anyStateTransitions) && layer.def)
                TryTransitions(layer, int(i), layer.def->transitions);
        }
        // A state entered just above already plays for the full step.
        AdvanceLayer(layer, deltaTime * speed);
    }
}

bool Animator::Visible() {
    if (cullingMode == AnimatorCullingMode::AlwaysAnimate) return true;
    renderers_.clear();
    gameObject().GetComponentsInChildren(renderers_);
    return renderers_.empty() ||
           std::any_of(renderers_.begin(), renderers_.end(), [](Renderer* r) { return r->isVisible(); });
}

void Animator::Update() {
    // Culling stops transitions as well as clip time, so triggers set while hidden wait until the
    // object is visible.
    if (!Visible()) return;
    Advance(app().time().deltaTime);
}

}  // namespace engine
