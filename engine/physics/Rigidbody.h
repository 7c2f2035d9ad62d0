#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/PhysicsObjectTag.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionShape;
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

private:
    friend class PhysicsWorld;
    friend class PhysicsQueries;
    friend class ContactTracker;
    friend class CharacterJoint;

    // Builds pending changes so that the Bullet body reflects this component; null if not simulated.
    btRigidBody* EnsureBody();
    void ApplySettings();

    // The App's physics system, set when first enabled. Systems outlive every scene object.
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btRigidBody> body_;
    // The shape when it is not a single collider's: a compound of the colliders, or empty.
    std::unique_ptr<btCollisionShape> ownShape_;
    std::vector<Collider*> colliders_;  // attached solids, in the order of the shape's children
    PhysicsObjectTag tag_;
    // Pose of the centre of mass (the Bullet body's frame) in the object's frame.
    Vector3 comPosition_;
    Quaternion comRotation_;

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    // Kept while no Bullet body exists, and carried across rebuilds.
    Vector3 velocity_;
    Vector3 angularVelocity_;
    // Velocity when the latest step began: contacts report the approach speed, not the resolved one.
    Vector3 stepStartVelocity_;

    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_;

    bool wanted_ = false;
    bool queued_ = false;
    bool rebuild_ = true;
    int depth_ = 0;  // ancestors of its object, so that parents are written before children
    int syncedLayer_ = 0;
    uint64_t syncedVersion_ = 0;
    uint32_t buildSerial_ = 0;  // changes whenever the Bullet body is rebuilt
};

}  // namespace engine
