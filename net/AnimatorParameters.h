#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"

namespace net {

// A minimal animator state for networked sync until the engine has an animator: named float, integer
// and boolean parameters, triggers, and the current state name of each layer. Setting a parameter
// creates it. A trigger stays set until the animation consumes it (ConsumeTrigger) or it is reset.
class AnimatorParameters : public engine::Behaviour {
public:
    enum class Kind : uint8_t { Float, Int, Bool, Trigger };
    struct Parameter {
        std::string name;
        Kind kind = Kind::Float;
        float floatValue = 0;
        int intValue = 0;
        bool boolValue = false;  // also a trigger's set state
    };

    void SetFloat(std::string_view name, float value);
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

    // The state a layer is in ("" until set).
    void SetLayerState(int layer, std::string_view state);
    const std::string& GetLayerState(int layer) const;
    int layerCount() const { return int(layers_.size()); }

    const std::vector<Parameter>& parameters() const { return parameters_; }
    // Bumps on every change (cheap dirty check for the sync).
    uint64_t version() const { return version_; }
    // Triggers set since the last call, oldest first (the sync sends them once each).
    void TakeFiredTriggers(std::vector<std::string>& out);

private:
    Parameter& Get(std::string_view name, Kind kind);
    const Parameter* Find(std::string_view name) const;

    std::vector<Parameter> parameters_;
    std::vector<std::string> layers_;
    std::vector<std::string> fired_;
    std::string noState_;
    uint64_t version_ = 0;
};

}  // namespace net
