#pragma once

#include <functional>
#include <map>
#include <string>
#include <typeindex>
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
    // A scene whose builder returns a handle of type `S` (references to what it built: a canvas,
    // panels, managers); the extensions registered for `S` receive it while the scene is built.
    // The handle lives only for the build: an extension that keeps a target holds an engine::Ref.
    template <class S>
    void RegisterScene(const std::string& name, std::function<S(App&)> builder);
    // Adds objects to a scene registered elsewhere: extensions run after its builder, in the order
    // they were added (so separate parts of the game can each place their objects in one scene).
    // An untyped extension fits any builder; a typed one needs a builder that returns `S`.
    void ExtendScene(const std::string& name, SceneBuilder builder);
    template <class S>
    void ExtendScene(const std::string& name, std::function<void(App&, S&)> extension);
    // Throws std::logic_error naming every extension whose scene no builder registers, or whose
    // builder hands another type than the extension takes. Content calls it at start-up, once every
    // part of the game has registered, so a misspelt or missing scene stops the client at once.
    void CheckExtensions() const;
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

    // The handle type of an untyped builder or extension.
    struct NoHandle {};
    struct Builder {
        std::type_index handle;
        // Builds the scene, then hands its handle to `extend` (which runs the extensions).
        std::function<void(App&, const std::function<void(void* handle)>& extend)> build;
    };
    struct Extension {
        std::type_index handle;
        std::function<void(App&, void* handle)> extend;
    };

    // Builds the scene `name` with its extensions (called by the App while it loads a scene).
    void Build(const std::string& name);

    App& app_;
    std::map<std::string, Builder> builders_;
    std::map<std::string, std::vector<Extension>> extensions_;
    std::string pending_;
};

template <class S>
void SceneManager::RegisterScene(const std::string& name, std::function<S(App&)> builder) {
    builders_.insert_or_assign(
        name, Builder{typeid(S), [builder = std::move(builder)](App& app, const auto& extend) {
                          S handle = builder(app);
                          extend(&handle);
                      }});
}

template <class S>
void SceneManager::ExtendScene(const std::string& name, std::function<void(App&, S&)> extension) {
    extensions_[name].push_back(
        Extension{typeid(S), [extension = std::move(extension)](App& app, void* handle) {
                      extension(app, *static_cast<S*>(handle));
                  }});
}

}  // namespace engine
