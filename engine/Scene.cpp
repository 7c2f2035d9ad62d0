/*
 * Clears the objects' child lists before the scene destroys the objects.
 */
#include "engine/Scene.h"

#include "engine/GameObject.h"

namespace engine {

Scene::~Scene() {
    for (auto& o : objects_)
        if (o) o->transform().children_.clear();
}

}  // namespace engine
