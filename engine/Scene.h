#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Transform;

// One loaded scene: owns its game objects. The App keeps the active scene and the persistent scene
// that holds objects kept across loads.
class Scene {
public:
    Scene(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isPersistent() const { return persistent_; }
    // Root transforms in sibling order.
    const std::vector<Transform*>& roots() const { return roots_; }
    std::vector<Transform*>& roots() { return roots_; }
    // Every object of the scene, in creation order (destroyed ones removed).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }

private:
    friend class App;
    uint32_t NextSerial() { return nextSerial_++; }

    std::string name_;
    bool persistent_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
    uint32_t nextSerial_ = 0;
};

}  // namespace engine
