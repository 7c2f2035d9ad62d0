/*
 * Carries out attaching, switching and removing components, with the behaviour calls that each
 * brings. SetActive leads to RefreshActive, which updates this object, runs Activate or
 * Deactivate, then recurses into the children. Those steps run game code that may change
 * components, activity or parents, so the component loops go by index.
 */
#include "engine/GameObject.h"

#include "engine/App.h"
#include "engine/BehaviourRegistry.h"
#include "engine/Scene.h"

namespace engine {

GameObject::GameObject(App& app, Scene& scene, std::string name)
    : app_(&app), scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    // Components go first, newest first, while the object is still whole.
    while (!components_.empty()) components_.pop_back();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->gameObject_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) {
        // Registered before waking, so that Refresh already recognises it. On an inactive object,
        // waking waits for Activate.
        app_->behaviours().Add(*b);
        if (activeInHierarchy_) app_->AwakeOrDefer(*b);
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* parent = transform_.parent();
    RefreshActive(parent ? parent->gameObject().activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // Descendants depend on this object through this value alone, so an unchanged one ends the
    // walk. Switching on an object under an inactive parent stops here.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Done before the callbacks below, so the frame lists already match the new state when they
    // run.
    for (size_t i = 0; i < components_.size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(components_[i].get())) app_->behaviours().Refresh(*b);
    if (now)
        Activate();
    else
        Deactivate();
    // Children may be re-parented by the calls above: walk a copy.
    std::vector<Transform*> children = transform_.children();
    // Passes the member, not the local, because a callback may have switched this object again.
    for (Transform* child : children)
        if (child->parent() == &transform_) child->gameObject().RefreshActive(activeInHierarchy_);
}

void GameObject::Activate() {
    for (size_t i = 0; i < components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(components_[i].get());
        if (!b || b->IsDestroyPending()) continue;
        if (!b->awoken_) {
            app_->AwakeOrDefer(*b);
        } else if (b->enabled_ && !b->enableCalled_ && activeInHierarchy_) {
            // Set before the call: if OnEnable deactivates the object, Deactivate sees the flag
            // and calls OnDisable.
            b->enableCalled_ = true;
            b->OnEnable();
        }
    }
}

void GameObject::Deactivate() {
    for (size_t i = 0; i < components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(components_[i].get());
        if (!b) continue;
        app_->scheduler().StopOwnedBy(b, {JobKind::Coroutine});
        if (b->enableCalled_) {
            b->enableCalled_ = false;
            b->OnDisable();
        }
    }
}

void GameObject::RemoveComponent(Component& component) {
    // Erasing the unique_ptr destroys the component, so the caller's reference dangles afterwards.
    std::erase_if(components_, [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
}

}  // namespace engine
