/*
 * Spins an obstacle and moves it along a straight path, with the two motions independent of each
 * other. A coroutine sets up the path, detects arrivals and handles pauses. The movement itself is
 * done by MoveStep, called either from that coroutine or from FixedUpdate, never from both for the
 * same setting. The destination and the stop flag are the state they share.
 */
#include "game/minigames/obstacles/ObjectMover.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/Rigidbody.h"

namespace {

// The engine's point equality: squared distance below 1e-10.
bool SamePoint(const engine::Vector3& a, const engine::Vector3& b) {
    return (a - b).sqrMagnitude() < 1e-10f;
}

}  // namespace

bool ObjectMover::AlmostEqual(const engine::Vector3& a, const engine::Vector3& b) {
    constexpr float kTolerance = 0.01f;
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance &&
           std::fabs(a.z - b.z) <= kTolerance;
}

void ObjectMover::Start() {
    if (MoveObject) StartCoroutine(MoveObjectEnumerator());
}

void ObjectMover::Update() {
    RotationsHandler(app().time().deltaTime);
}

void ObjectMover::FixedUpdate() {
    // The path flag holds physics steps back until the coroutine has set a destination, and the
    // stop flag keeps the obstacle still during a pause.
    if (MoveObject && useFixedUpdateToMove && moving_ && !stopMove) MoveStep(app().time().fixedDeltaTime);
}

void ObjectMover::RotationsHandler(float dt) {
    // Each flag adds its own turn, so two opposite flags cancel out and flags on different axes
    // combine.
    const float degrees = RotationSpeed * dt;
    engine::Transform& t = transform();
    if (RotateUpward) t.Rotate(engine::Vector3(0, degrees, 0));
    if (RotateDownward) t.Rotate(engine::Vector3(0, -degrees, 0));
    if (RotateForward) t.Rotate(engine::Vector3(0, 0, degrees));
    if (RotateBackward) t.Rotate(engine::Vector3(0, 0, -degrees));
    if (RotateLeft) t.Rotate(engine::Vector3(-degrees, 0, 0));
    if (RotateRight) t.Rotate(engine::Vector3(degrees, 0, 0));
}

engine::Vector3 ObjectMover::CurrentPoint() const {
    return rb ? bodyPoint_ : transform().position();
}

// With a middle stop the order is middle, end, middle, start, and so on. The flag remembers which
// end was left last, since the middle alone does not tell which way to go on.
void ObjectMover::ChooseNextStop() {
    if (WaitWhenInMiddle) {
        if (SamePoint(destination, middle_)) {
            destination = fromStart_ ? end_ : start_;
            fromStart_ = !fromStart_;
        } else {
            destination = middle_;
        }
        return;
    }
    destination = fromStart_ ? start_ : end_;
    fromStart_ = !fromStart_;
}

engine::Coroutine ObjectMover::MoveObjectEnumerator() {
    if (moveRigibody) rb = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
    const engine::Vector3 placed = transform().position();
    const engine::Vector3 offset(HorizontalDist, UpAndDownDist, VerticalDist);
    // Placed at x = 4 with a horizontal distance of 6, the path runs through -2, 4 and 10 when
    // starting from the middle, otherwise through 4, 7 and 10.
    if (StartingFromMiddle) {
        start_ = placed - offset;
        middle_ = placed;
        end_ = placed + offset;
    } else {
        start_ = placed;
        middle_ = placed + offset / 2;
        end_ = placed + offset;
    }
    fromStart_ = !OppositeMovement;
    destination = WaitWhenInMiddle ? middle_ : (OppositeMovement ? start_ : end_);
    const engine::Vector3 first = StartingFromMiddle ? middle_ : (OppositeMovement ? end_ : start_);
    transform().SetPosition(first);
    // Must match the placed position, because with a rigid body the first step is measured from
    // this point and not from the transform.
    bodyPoint_ = first;
    moving_ = true;
    for (;;) {
        if (AlmostEqual(CurrentPoint(), destination)) {
            // The next stop is chosen before the pause, so the destination already points onwards
            // while the obstacle waits.
            ChooseNextStop();
            stopMove = true;
            // Even without a wait time one frame passes here, so each stop costs at least a frame.
            if (ReachWaitTime > 0)
                co_await engine::WaitForSeconds(ReachWaitTime);
            else
                co_await engine::NextFrame();
            stopMove = false;
        }
        if (!useFixedUpdateToMove) MoveStep(app().time().deltaTime);
        co_await engine::NextFrame();
    }
}

void ObjectMover::MoveStep(float dt) {
    // MoveTowards does not overshoot, so the obstacle lands on the stop itself. At speed 10 a step
    // of 0.02 seconds covers at most 0.2 units.
    const engine::Vector3 next = engine::Vector3::MoveTowards(CurrentPoint(), destination, MoveSpeed * dt);
    if (engine::Rigidbody* body = rb.Get()) {
        bodyPoint_ = next;
        body->MovePosition(next);
    } else {
        transform().SetPosition(next);
    }
}
