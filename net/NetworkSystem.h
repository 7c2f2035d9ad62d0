#pragma once

#include <cstdint>
#include <vector>

#include "engine/AppSystem.h"
#include "engine/Ref.h"

namespace engine {
class App;
class Scene;
}  // namespace engine

namespace net {

class NetworkManager;
class NetworkObject;

// The networking layer's part in the App's frame: the manager receives at BeginFrame, runs its tick
// at LateFrame and sends at EndFrame. It also tells scene-placed networked objects from those created
// at run time: objects awoken while a scene is being built (between SceneUnloading and SceneLoaded)
// belong to that scene's placement, and get an id from the scene's name and their creation order in
// it, which every peer that builds the scene computes alike.
class NetworkSystem : public engine::AppSystem {
public:
    // Runs before other systems, so the frame sees what arrived.
    static constexpr int kOrder = -100;

    explicit NetworkSystem(engine::App& app) : app_(app) {}
    static NetworkSystem& Of(engine::App& app);

    void BeginFrame() override;
    void LateFrame() override;
    void EndFrame() override;
    void SceneUnloading(engine::Scene& scene) override;
    void SceneLoaded(engine::Scene& scene) override;

    // The App's manager: the first one registered that is still alive.
    NetworkManager* manager() const { return manager_.Get(); }
    bool RegisterManager(NetworkManager& manager);

    // Called by NetworkObject::Awake.
    void OnObjectAwake(NetworkObject& object);
    // Decides pending objects now (placed when a scene build is under way, else made at run time).
    void ClassifyPending() { Classify(inSceneBuild_); }
    // A scene-placed object with this id that is not spawned, or null.
    NetworkObject* FindUnspawnedSceneObject(uint64_t globalHash);
    // Scene-placed objects that are alive, in the order they were placed.
    template <class F>
    void ForEachSceneObject(F&& fn) {
        for (size_t i = 0; i < sceneObjects_.size(); ++i)
            if (NetworkObject* o = sceneObjects_[i].Get()) fn(*o);
        std::erase_if(sceneObjects_, [](const engine::Ref<NetworkObject>& r) { return !r; });
    }

    static uint64_t SceneObjectHash(const std::string& sceneName, uint32_t serial);

private:
    void Classify(bool inSceneBuild);

    engine::App& app_;
    engine::Ref<NetworkManager> manager_;
    std::vector<engine::Ref<NetworkObject>> pending_;
    std::vector<engine::Ref<NetworkObject>> sceneObjects_;
    bool inSceneBuild_ = false;
};

}  // namespace net
