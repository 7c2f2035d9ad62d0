#include "engine/SceneManager.h"

#include "engine/App.h"
#include "engine/Scene.h"
#include "engine/log/Log.h"

namespace engine {

void SceneManager::RegisterScene(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

void SceneManager::ExtendScene(const std::string& name, SceneBuilder builder) {
    extensions_[name].push_back(std::move(builder));
}

std::vector<std::string> SceneManager::SceneNames() const {
    std::vector<std::string> names;
    for (auto& [name, builder] : builders_) names.push_back(name);
    return names;
}

bool SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        app_.log().Error("LoadScene: no scene named '" + name + "'");
        return false;
    }
    pending_ = name;
    return true;
}

const std::string& SceneManager::activeSceneName() const {
    return app_.activeScene().name();
}

}  // namespace engine
