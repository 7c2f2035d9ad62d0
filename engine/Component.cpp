/*
 * Forwards to the owning object through gameObject_, which is null until GameObject::Attach sets
 * it, so a component's constructor must not call these.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"

namespace engine {

Transform& Component::transform() const {
    return gameObject_->transform();
}
App& Component::app() const {
    return gameObject_->app();
}
const std::string& Component::name() const {
    return gameObject_->name();
}
const std::string& Component::tag() const {
    return gameObject_->tag();
}
bool Component::CompareTag(const std::string& tag) const {
    return gameObject_->CompareTag(tag);
}

}  // namespace engine
