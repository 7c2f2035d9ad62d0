#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/PhysicsIds.h"
#include "engine/physics/PhysicsTypes.h"

class btRigidBody;

namespace engine {

class Collider;
class PhysicsWorld;

// Puts its object under the physics simulation. The solid colliders on the object and below it
// (down to the next Rigidbody) form its shape; its mass is spread over them by volume and its centre
// of mass and inertia follow from them.
//
// A dynamic body moves by gravity, forces and contacts, and the world writes its pose to the
// transform after every physics step; setting the transform teleports it (velocity kept). A
// kinematic body follows its transform (a teleport) or MovePosition/MoveRotation (a motion that
// pushes dynamic bodies), and forces do not act on it. Velocities are world-space, metres and
// radians per second; the constraint flags freeze world axes.
//
// The enabled switch takes the body out of the simulation; its colliders are then static.
class Rigidbody : public Behaviour {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float kilograms);
    // Linear and angular damping per second (0: none).
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool value);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool value);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints constraints);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& velocity);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& radiansPerSecond);

    // The body's pose as the simulation holds it (its object's position and rotation).
    Vector3 position() const;
    Quaternion rotation() const;
    // Moves the body at the next physics step: kinematic bodies travel there (pushing dynamic bodies
    // on their way), dynamic bodies are placed there.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    // Forces act at the centre of mass; see ForceMode for the units. Kinematic bodies ignore them.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);

    // A body at rest for a while is put to sleep until something touches or pushes it.
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() final;
    void OnDisable() final;

    // The collider behind a child index of the body's shape, as contacts and queries report it (the
    // first collider when the index is unknown); null without colliders.
    Collider* ColliderAt(int childIndex) const;

    // The handle of this body's record in the App's physics world (empty until first used).
    BodyId physicsId() const { return id_; }

private:
    // The world's record of this body, registering it on first use; FindRecord: null until then.
    BodyRecord& Record();
    BodyRecord* FindRecord() const;
    // Builds pending changes so that the Bullet body reflects this component; null if not simulated.
    btRigidBody* EnsureBody();
    void ApplySettings();
    void SettingsChanged();

    // The App's physics system, set on first use. Systems outlive every scene object.
    PhysicsWorld* world_ = nullptr;
    BodyId id_;

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
};

}  // namespace engine
