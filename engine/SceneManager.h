#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace engine {

class App;

// Builds a scene's objects through the App (registered by content/ under the scene's name).
using SceneBuilder = std::function<void(App& app)>;

// Scenes by name. LoadScene replaces the active scene after the current frame: objects not kept
// with DontDestroyOnLoad are destroyed, the new scene is built (its Awake/OnEnable run), then
// sceneLoaded(name) is raised.
class SceneManager {
public:
    explicit SceneManager(App& app) : app_(app) {}

    void RegisterScene(const std::string& name, SceneBuilder builder);
    // Adds objects to a scene registered elsewhere: extensions run after its builder, in the order
    // they were added (so separate parts of the game can each place their objects in one scene).
    void ExtendScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return builders_.count(name) != 0; }
    std::vector<std::string> SceneNames() const;

    // Asks for `name` to be loaded at the end of this frame; the latest request of a frame wins.
    // An unknown name is logged and ignored (returns false).
    bool LoadScene(const std::string& name);
    bool IsLoadPending() const { return !pending_.empty(); }
    const std::string& pendingScene() const { return pending_; }
    const std::string& activeSceneName() const;

    Event<const std::string&> sceneLoaded;
    Event<const std::string&> sceneUnloaded;

private:
    friend class App;
    App& app_;
    std::map<std::string, SceneBuilder> builders_;
    std::map<std::string, std::vector<SceneBuilder>> extensions_;
    std::string pending_;
};

}  // namespace engine
