#pragma once

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {
class Rigidbody;
}

// A level obstacle that spins about its own axes and moves back and forth between two or three
// points of its path, pausing at each stop. Every peer moves its own copy from the moment the object
// starts; the copies are not synchronised.
class ObjectMover : public engine::Behaviour {
public:
    bool RotateUpward = false, RotateDownward = false, RotateForward = false, RotateBackward = false,
         RotateLeft = false, RotateRight = false;
    bool MoveObject = false;
    float VerticalDist = 0;    // world z offset of the far end, units
    float UpAndDownDist = 0;   // world y offset
    float HorizontalDist = 0;  // world x offset
    bool StartingFromMiddle = false;
    bool OppositeMovement = false;
    float RotationSpeed = 50;  // degrees per second
    float MoveSpeed = 10;      // units per second
    bool WaitWhenInMiddle = false;
    float ReachWaitTime = 0;  // pause at each stop, seconds of game time
    bool useFixedUpdateToMove = false;
    bool moveRigibody = false;
    engine::Ref<engine::Rigidbody> rb;
    bool stopMove = false;
    engine::Vector3 destination;

    // One spin step of `dt` seconds about every axis that is switched on.
    void RotationsHandler(float dt);
    engine::Coroutine MoveObjectEnumerator();
    // Equal within 0.01 on every axis.
    static bool AlmostEqual(const engine::Vector3& a, const engine::Vector3& b);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void MoveStep(float dt);
    void ChooseNextStop();
    engine::Vector3 CurrentPoint() const;

    engine::Vector3 start_, middle_, end_;
    bool fromStart_ = true;
    bool moving_ = false;  // the path is set up
    // A rigid body's pose changes only at physics steps; the mover keeps the point it last moved
    // the body to, so that several frames between two steps each move on from there.
    engine::Vector3 bodyPoint_;
};
