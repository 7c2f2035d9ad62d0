#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class App;

// A named, switchable pass of the render pipeline (ambient occlusion, outlines, ...). The renderer
// runs it only while it is active. Features belong to the App's pipeline (RenderFeatures::Of) and
// live for the whole run, so a switch made in one scene still holds in the next; components hold
// them by std::shared_ptr.
class RenderFeature {
public:
    explicit RenderFeature(std::string name, bool active = true) : name_(std::move(name)), active_(active) {}

    const std::string& name() const { return name_; }
    bool isActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

private:
    std::string name_;
    bool active_;
};

// The App's render-pipeline features by name. Content creates them; game code and the renderer look
// them up.
class RenderFeatures {
public:
    static RenderFeatures& Of(App& app);

    // The feature with that exact name, created (active) on first use.
    std::shared_ptr<RenderFeature> Get(std::string_view name);
    // The feature with that exact name, or null.
    std::shared_ptr<RenderFeature> Find(std::string_view name) const;
    // Every feature in creation order (the order the renderer runs them).
    const std::vector<std::shared_ptr<RenderFeature>>& all() const { return ordered_; }

private:
    std::map<std::string, std::shared_ptr<RenderFeature>, std::less<>> byName_;
    std::vector<std::shared_ptr<RenderFeature>> ordered_;
};

}  // namespace engine
