#pragma once

namespace engine {

class Scene;

// A layer that takes part in the App's frame (physics, networking, audio, tweens). Systems are
// owned by the App and called in the order of their `order` value, then of registration.
class AppSystem {
public:
    virtual ~AppSystem() = default;

    // Start of the frame, after input and the main-thread queue (networking receives here).
    virtual void BeginFrame() {}
    // One fixed step, after the behaviours' FixedUpdate (physics simulates and reports contacts).
    virtual void FixedStep(float /*dt*/) {}
    // After LateUpdate, before end-of-frame waits (tweens and audio advance here).
    virtual void LateFrame() {}
    // Last thing in the frame, after destroys and scene loading (networking flushes here).
    virtual void EndFrame() {}
    // A scene is about to be unloaded (its objects are still alive) / has just been built.
    virtual void SceneUnloading(Scene& /*scene*/) {}
    virtual void SceneLoaded(Scene& /*scene*/) {}
};

}  // namespace engine
