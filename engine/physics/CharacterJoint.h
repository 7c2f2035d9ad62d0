#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsIds.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

// Joins the Rigidbody on its object to `connectedBody` (or to the world when none was given) at
// `anchor` (local space) like a limb joint: no separation; twist about `axis` between the low and high
// twist limits, swing about `swingAxis` up to swing1Limit and about the third axis up to swing2Limit
// (degrees; swing limits stay below 90). The joint's frame is taken from the poses at the moment the
// joint is built (when both bodies are first simulated together). The joined bodies do not collide
// with each other unless enableCollision is set. A joint whose connected body was destroyed holds
// nothing.
class CharacterJoint : public Behaviour {
public:
    CharacterJoint();
    ~CharacterJoint() override;

    Rigidbody* connectedBody() const { return connectedBody_.Get(); }
    void SetConnectedBody(Rigidbody* body);
    Vector3 anchor() const { return anchor_; }
    void SetAnchor(const Vector3& anchor);
    Vector3 axis() const { return axis_; }
    void SetAxis(const Vector3& axis);
    Vector3 swingAxis() const { return swingAxis_; }
    void SetSwingAxis(const Vector3& axis);
    float lowTwistLimit() const { return lowTwistLimit_; }
    float highTwistLimit() const { return highTwistLimit_; }
    void SetTwistLimits(float lowDegrees, float highDegrees);
    float swing1Limit() const { return swing1Limit_; }
    float swing2Limit() const { return swing2Limit_; }
    void SetSwingLimits(float swing1Degrees, float swing2Degrees);
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool value);

    void OnEnable() final;
    void OnDisable() final;

    // Whether a connected body was given: once it is gone, the joint holds nothing.
    bool hasConnectedBody() const { return hasConnectedBody_; }

private:
    void Changed();

    // The App's physics system, set on first use. Systems outlive every scene object.
    PhysicsWorld* world_ = nullptr;
    JointId id_;
    Ref<Rigidbody> connectedBody_;
    bool hasConnectedBody_ = false;
    Vector3 anchor_;
    Vector3 axis_{1, 0, 0};
    Vector3 swingAxis_{0, 1, 0};
    float lowTwistLimit_ = -20;
    float highTwistLimit_ = 70;
    float swing1Limit_ = 40;
    float swing2Limit_ = 40;
    bool enableCollision_ = false;
};

}  // namespace engine
