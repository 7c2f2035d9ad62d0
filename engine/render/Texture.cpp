/*
 * Stores textures by name, replacing the entry when a name is set again.
 */
#include "engine/render/Texture.h"

#include "engine/App.h"

namespace engine {

Textures& Textures::Of(App& app) {
    return app.Slot<Textures>();
}

void Textures::Set(std::string_view name, std::shared_ptr<Texture> texture) {
    if (auto it = byName_.find(name); it != byName_.end())
        it->second = std::move(texture);
    else
        byName_.emplace(std::string(name), std::move(texture));
}

const std::shared_ptr<Texture>& Textures::Find(std::string_view name) const {
    auto it = byName_.find(name);
    // The result is a reference, so a miss needs the null member none_ rather than a temporary.
    return it == byName_.end() ? none_ : it->second;
}

}  // namespace engine
