/*
 * Stores scene builders and extensions by name and runs them together when a scene is built. Each
 * registered function is wrapped with the type_index of its handle, so Build passes the untyped
 * pointer only to extensions with the matching tag. LoadScene just records the wanted name; Build
 * does the work later, when the App calls it.
 */
#include "engine/SceneManager.h"

#include <stdexcept>

#include "engine/App.h"
#include "engine/Scene.h"
#include "engine/log/Log.h"

namespace engine {

void SceneManager::RegisterScene(const std::string& name, SceneBuilder builder) {
    // Registering a name again replaces its builder, while extensions added under that name stay,
    // as they live in their own map.
    builders_.insert_or_assign(
        name, Builder{typeid(NoHandle), [builder = std::move(builder)](App& app, const auto& extend) {
                          builder(app);
                          extend(nullptr);
                      }});
}

void SceneManager::ExtendScene(const std::string& name, SceneBuilder builder) {
    extensions_[name].push_back(
        Extension{typeid(NoHandle), [builder = std::move(builder)](App& app, void*) { builder(app); }});
}

void SceneManager::CheckExtensions() const {
    std::string faults;
    for (const auto& [name, extensions] : extensions_) {
        auto builder = builders_.find(name);
        for (const Extension& extension : extensions) {
            if (builder == builders_.end())
                faults += "\n  an extension of '" + name + "', a scene that no builder registers";
            else if (extension.handle != typeid(NoHandle) && extension.handle != builder->second.handle)
                faults += "\n  an extension of '" + name + "' takes another handle than its builder returns";
        }
    }
    // Reached after the whole walk, so one throw reports every fault, not just the first.
    if (faults.empty()) return;
    app_.log().Error("Scene extensions without their scene:" + faults);
    throw std::logic_error("Scene extensions without their scene:" + faults);
}

void SceneManager::Build(const std::string& name) {
    // Throws std::out_of_range for an unregistered name.
    const Builder& builder = builders_.at(name);
    auto extensions = extensions_.find(name);
    // A typed handle is a local of the builder's wrapper, so the pointer is good only until this
    // callback returns.
    builder.build(app_, [&](void* handle) {
        if (extensions == extensions_.end()) return;
        for (const Extension& extension : extensions->second) {
            // A typed extension of a builder with another handle is skipped here and refused by
            // CheckExtensions at start-up.
            if (extension.handle == typeid(NoHandle))
                extension.extend(app_, nullptr);
            else if (extension.handle == builder.handle)
                extension.extend(app_, handle);
        }
    });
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
