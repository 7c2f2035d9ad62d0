/*
 * Ties components to the object that owns them and finds them by type. AddComponent builds the
 * component, records the frame calls of its type and passes it to Attach, which takes ownership.
 * Lookups use dynamic_cast, so asking for a base class matches derived components too, and they
 * pass over components whose destruction is pending. Activity is held in two flags: activeSelf_ is
 * the object's own switch, and activeInHierarchy_ caches that switch combined with the parent's
 * state.
 */
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

class App;
class Scene;

// A named object in a scene with a transform, a tag, a layer, an active switch and components.
// Created through App::CreateGameObject / Instantiate; owned by its scene.
class GameObject final : public Object {
public:
    GameObject(App& app, Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }
    App& app() const { return *app_; }

    // The template this object was instantiated from (empty for scene-built objects).
    const std::string& templateName() const { return templateName_; }
    // Order of creation within its scene's build, stable across peers that build the same scene.
    uint32_t sceneSerial() const { return sceneSerial_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        // Worked out here because Attach no longer knows T, and set first because Attach registers
        // the behaviour and may wake it; the registry reads this mask when it fills the frame
        // lists.
        if constexpr (std::is_base_of_v<Behaviour, T>)
            static_cast<Behaviour&>(ref).frameCallbacks_ = FrameCallbacksOf<T>();
        Attach(std::move(component));
        return ref;
    }

    // Returns the first match in attach order, or null if there is none.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) return t;
        return nullptr;
    }
    // Appends to out without clearing it, so several calls can gather into one vector.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // An inactive object ends the search for its whole subtree, since its descendants are
        // inactive too.
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        // Depth first: the first child's whole subtree is searched before the second child.
        for (Transform* child : transform_.children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents(out);
        for (Transform* child : transform_.children())
            child->gameObject().GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        // Starts at this object and climbs to the root; inactive objects are searched as well.
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    // Unlike the lookups above, this includes components whose destruction is pending.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class App;
    friend class Scene;
    friend class Transform;
    friend class Behaviour;

    void Attach(std::unique_ptr<Component> component);
    // Recomputes activeInHierarchy for this subtree and runs the enable/disable/awake calls.
    void RefreshActive(bool parentActive);
    void Activate();
    void Deactivate();
    void RemoveComponent(Component& component);

    App* app_;
    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string templateName_;
    int layer_ = 0;
    bool activeSelf_ = true;
    // Updated by RefreshActive. A child with activeSelf_ true under an inactive parent holds false
    // here.
    bool activeInHierarchy_ = true;
    uint32_t sceneSerial_ = 0;
    Transform transform_;
    // Owns the components in attach order. The destructor empties it from the back while
    // transform_ still exists.
    std::vector<std::unique_ptr<Component>> components_;
};

// These are defined here because Component.h has GameObject just as a forward declaration.
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
