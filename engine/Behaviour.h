#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Coroutine.h"

namespace engine {

class Collider;
struct Collision;
struct ControllerColliderHit;

using InvokeId = JobId;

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
    size_t registryIndex_ = SIZE_MAX;
};

}  // namespace engine
