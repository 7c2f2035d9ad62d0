/*
 * Registers features on demand in a name map and an ordered list that share each instance.
 */
#include "engine/render/RenderFeature.h"

#include "engine/App.h"

namespace engine {

RenderFeatures& RenderFeatures::Of(App& app) {
    return app.Slot<RenderFeatures>();
}

std::shared_ptr<RenderFeature> RenderFeatures::Get(std::string_view name) {
    if (auto it = byName_.find(name); it != byName_.end()) return it->second;
    auto feature = std::make_shared<RenderFeature>(std::string(name));
    // Both containers take the same pointer, and only on creation, so a name appears once in the
    // running order.
    byName_.emplace(feature->name(), feature);
    ordered_.push_back(feature);
    return feature;
}

std::shared_ptr<RenderFeature> RenderFeatures::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace engine
