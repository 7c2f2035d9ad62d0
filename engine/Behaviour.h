#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "engine/Component.h"
#include "engine/Coroutine.h"

namespace engine {

class Collider;
struct Collision;
struct ControllerColliderHit;

using InvokeId = JobId;

// The per-frame calls, as bits of a mask of those a behaviour type overrides.
enum class FrameCallback : uint8_t { FixedUpdate = 1, Update = 2, LateUpdate = 4 };
inline constexpr uint8_t kAllFrameCallbacks = 7;

// A component with an enabled switch and the engine's lifecycle calls.
//
// Rules:
// - Awake runs once, when the object is first active in the hierarchy (immediately for a component
//   added to an active object; after the whole tree is built for scenes and templates).
// - OnEnable/OnDisable run whenever the component becomes enabled-and-active / stops being so.
// - Start runs once, before the first FixedUpdate or Update the component gets.
// - Update, LateUpdate, FixedUpdate run only while enabled and active.
// - A disabled component keeps its coroutines and still receives remote calls and contacts;
//   deactivating the object stops its coroutines. Destroying it ends all it started.
// - OnDestroy runs (for awoken components) when the component or its object is destroyed.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Runs `routine` as a coroutine of this component, synchronously up to its first wait.
    CoroutineHandle StartCoroutine(Coroutine routine);
    void StopCoroutine(CoroutineHandle handle);
    void StopAllCoroutines();

    // Calls `fn` after `seconds` of scaled time, unless cancelled or this component is destroyed.
    InvokeId Invoke(std::function<void()> fn, float seconds);
    // As Invoke, under a name that CancelInvoke(name) and IsInvoking(name) use.
    InvokeId Invoke(const std::string& name, std::function<void()> fn, float seconds);
    // Calls `fn` after `delay`, then every `rate` seconds.
    InvokeId InvokeRepeating(const std::string& name, std::function<void()> fn, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(const std::string& name);
    void CancelInvoke(InvokeId id);
    bool IsInvoking(const std::string& name) const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Physics contacts (see engine/physics). They reach disabled components too.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnControllerColliderHit(const ControllerColliderHit& /*hit*/) {}

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

private:
    friend class GameObject;
    friend class App;
    friend class BehaviourRegistry;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
    bool runnable_ = false;      // on the registry's frame lists: started, enabled, object active
    // The frame calls its type overrides; all of them unless it was added by AddComponent<T>.
    uint8_t frameCallbacks_ = kAllFrameCallbacks;
    size_t registryIndex_ = SIZE_MAX;
    uint64_t registrySerial_ = 0;  // creation order, for the frame lists
};

// Whether T inherits Behaviour's own (empty) frame call, found by name. An override declared
// private or protected is not visible from here and counts as an override.
namespace detail {
template <class T>
concept InheritsFixedUpdate = std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>;
template <class T>
concept InheritsUpdate = std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
template <class T>
concept InheritsLateUpdate = std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
}  // namespace detail

// The frame calls that the behaviour type T overrides, as a FrameCallback mask.
template <class T>
constexpr uint8_t FrameCallbacksOf() {
    static_assert(std::is_base_of_v<Behaviour, T>);
    uint8_t mask = kAllFrameCallbacks;
    if constexpr (detail::InheritsFixedUpdate<T>) mask &= ~uint8_t(FrameCallback::FixedUpdate);
    if constexpr (detail::InheritsUpdate<T>) mask &= ~uint8_t(FrameCallback::Update);
    if constexpr (detail::InheritsLateUpdate<T>) mask &= ~uint8_t(FrameCallback::LateUpdate);
    return mask;
}

}  // namespace engine
