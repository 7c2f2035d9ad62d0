/*
 * Holds named parameters, fired triggers and layer state names, and counts changes in version_.
 * Setters create a parameter on first use through Get, while readers go through Find and never add
 * one. Value and layer setters leave version_ alone when nothing changes; SetTrigger raises it on
 * each call.
 */
#include "net/AnimatorParameters.h"

namespace net {

AnimatorParameters::Parameter& AnimatorParameters::Get(std::string_view name, Kind kind) {
    for (Parameter& p : parameters_)
        if (p.name == name) {
            // The latest setter decides the kind; values set under another kind stay in their own
            // fields.
            p.kind = kind;
            return p;
        }
    parameters_.push_back(Parameter{std::string(name), kind});
    return parameters_.back();
}

const AnimatorParameters::Parameter* AnimatorParameters::Find(std::string_view name) const {
    for (const Parameter& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

void AnimatorParameters::SetFloat(std::string_view name, float value) {
    Parameter& p = Get(name, Kind::Float);
    if (p.floatValue == value) return;
    p.floatValue = value;
    ++version_;
}

void AnimatorParameters::SetInteger(std::string_view name, int value) {
    Parameter& p = Get(name, Kind::Int);
    if (p.intValue == value) return;
    p.intValue = value;
    ++version_;
}

void AnimatorParameters::SetBool(std::string_view name, bool value) {
    Parameter& p = Get(name, Kind::Bool);
    if (p.boolValue == value) return;
    p.boolValue = value;
    ++version_;
}

void AnimatorParameters::SetTrigger(std::string_view name) {
    Get(name, Kind::Trigger).boolValue = true;
    // Each call is recorded, even if the trigger is still set, and resetting or consuming the
    // trigger does not remove the record.
    fired_.emplace_back(name);
    ++version_;
}

void AnimatorParameters::ResetTrigger(std::string_view name) {
    Parameter& p = Get(name, Kind::Trigger);
    if (!p.boolValue) return;
    p.boolValue = false;
    ++version_;
}

float AnimatorParameters::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->floatValue : 0.0f;
}

int AnimatorParameters::GetInteger(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->intValue : 0;
}

bool AnimatorParameters::GetBool(std::string_view name) const {
    const Parameter* p = Find(name);
    // Triggers also use boolValue, so the kind check keeps a set trigger from reading as a true
    // boolean.
    return p && p->kind == Kind::Bool && p->boolValue;
}

bool AnimatorParameters::IsTriggerSet(std::string_view name) const {
    const Parameter* p = Find(name);
    return p && p->kind == Kind::Trigger && p->boolValue;
}

bool AnimatorParameters::ConsumeTrigger(std::string_view name) {
    if (!IsTriggerSet(name)) return false;
    ResetTrigger(name);
    return true;
}

void AnimatorParameters::SetLayerState(int layer, std::string_view state) {
    if (layer < 0) return;
    // Setting layer 2 first grows the list to three, with empty names for layers 0 and 1.
    if (size_t(layer) >= layers_.size()) layers_.resize(size_t(layer) + 1);
    if (layers_[size_t(layer)] == state) return;
    layers_[size_t(layer)] = std::string(state);
    ++version_;
}

const std::string& AnimatorParameters::GetLayerState(int layer) const {
    // The fallback is a member because the method returns a reference, which a temporary would
    // leave dangling.
    return layer >= 0 && size_t(layer) < layers_.size() ? layers_[size_t(layer)] : noState_;
}

void AnimatorParameters::TakeFiredTriggers(std::vector<std::string>& out) {
    out.clear();
    // The swap hands each firing out once and leaves fired_ empty.
    out.swap(fired_);
}

}  // namespace net
