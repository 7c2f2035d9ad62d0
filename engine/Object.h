#pragma once

#include <memory>

namespace engine {

class Object;

// Shared by an object and every Ref to it. The engine clears `target` when the object is
// destroyed, which is how every Ref learns that its target has gone.
struct ObjectHandle {
    Object* target = nullptr;
};

// Base of everything a scene owns (game objects and components). Not copyable: identity matters,
// and references to it go through engine::Ref.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<ObjectHandle>& handle() const { return handle_; }

    // True once Destroy was called (the object still lives until the end of the frame).
    bool IsDestroyPending() const { return destroyPending_; }

private:
    friend class App;
    friend class GameObject;
    std::shared_ptr<ObjectHandle> handle_;
    bool destroyPending_ = false;
};

}  // namespace engine
