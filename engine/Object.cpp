/*
 * Creates the shared handle with the object and clears its target on destruction.
 */
#include "engine/Object.h"

namespace engine {

Object::Object() : handle_(std::make_shared<ObjectHandle>()) {
    handle_->target = this;
}

Object::~Object() {
    handle_->target = nullptr;
}

}  // namespace engine
