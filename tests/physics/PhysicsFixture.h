/*
 * Shared ground for the physics tests: a fixture that owns an App, builds simple shapes in it and
 * advances it by fixed steps. A test places objects with the helpers, attaches a ContactSpy where
 * callbacks matter, steps, and then reads the journal that the spies write to. The order of the
 * fixture's data members matters, because C++ destroys them in reverse: the scope goes first, then
 * the App, then the directory and the journal that it uses.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/PhysicsAll.h"
#include "tests/support/TempDir.h"

namespace physicstest {

// Records the physics callbacks an object's behaviour receives, as "<call>:<other object>".
struct Journal {
    std::vector<std::string> lines;
    void Clear() { lines.clear(); }
    // Matches whole lines, so the caller passes the full text, such as "TriggerEnter:volume".
    int Count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }
};

// Holds its journal by reference, so the journal must outlive it. Several spies may share one
// journal, and their lines then mix in the order of the calls.
class ContactSpy : public engine::Behaviour {
public:
    explicit ContactSpy(Journal& journal) : journal(journal) {}
    void OnTriggerEnter(engine::Collider& other) override { Log("TriggerEnter", other.name()); }
    void OnTriggerStay(engine::Collider& other) override { Log("TriggerStay", other.name()); }
    void OnTriggerExit(engine::Collider& other) override { Log("TriggerExit", other.name()); }
    void OnCollisionEnter(const engine::Collision& c) override {
        // The collider reference can be empty, and "?" is logged in its place.
        Log("CollisionEnter", c.collider ? c.collider->name() : "?");
        lastCollision = c;
    }
    void OnCollisionStay(const engine::Collision& c) override {
        Log("CollisionStay", c.collider ? c.collider->name() : "?");
    }
    void OnCollisionExit(const engine::Collision& c) override {
        Log("CollisionExit", c.collider ? c.collider->name() : "?");
    }
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override {
        Log("ControllerHit", hit.collider ? hit.collider->name() : "?");
        // Hits are kept in full and in order, while lastCollision holds just the latest enter.
        hits.push_back(hit);
    }
    void Log(const char* what, const std::string& other) {
        journal.lines.push_back(std::string(what) + ":" + other);
    }

    Journal& journal;
    engine::Collision lastCollision;
    std::vector<engine::ControllerColliderHit> hits;
};

// An App with helpers to build small physics scenes; steps at the fixed 0.02 s, one step per frame.
struct PhysicsFixture : ::testing::Test {
    static constexpr float kDt = 0.02f;

    Journal journal;  // outlives the App, whose teardown may still reach the spies
    testsupport::TempDir dir;
    // Takes its data directory from dir, which must therefore be declared above it.
    engine::App app{engine::AppOptions{.name = "physics", .dataDir = dir.path()}};
    engine::App::Scope scope{app};

    engine::BoxCollider& Box(const std::string& name, const engine::Vector3& position,
                             const engine::Vector3& size,
                             const engine::Quaternion& rotation = engine::Quaternion::identity()) {
        engine::GameObject& go = app.CreateGameObject(name);
        go.transform().SetPositionAndRotation(position, rotation);
        auto& box = go.AddComponent<engine::BoxCollider>();
        box.SetSize(size);
        return box;
    }
    engine::BoxCollider& Trigger(const std::string& name, const engine::Vector3& position,
                                 const engine::Vector3& size) {
        engine::BoxCollider& box = Box(name, position, size);
        box.SetIsTrigger(true);
        return box;
    }
    // A 40 x 40 m floor whose top is at y = 0.
    engine::BoxCollider& Ground() { return Box("ground", {0, -0.5f, 0}, {40, 1, 40}); }

    engine::CharacterController& Character(const std::string& name, const engine::Vector3& foot) {
        engine::GameObject& go = app.CreateGameObject(name);
        go.transform().SetPosition(foot);
        auto& cc = go.AddComponent<engine::CharacterController>();
        cc.SetHeight(2);
        cc.SetRadius(0.5f);
        // With height 2 and centre 1 the capsule's bottom is at the transform, which is why the
        // position is called foot.
        cc.SetCenter({0, 1, 0});
        return cc;
    }
    engine::Rigidbody& Ball(const std::string& name, const engine::Vector3& position, float radius = 0.5f) {
        engine::GameObject& go = app.CreateGameObject(name);
        go.transform().SetPosition(position);
        go.AddComponent<engine::SphereCollider>().SetRadius(radius);
        // The body is returned, not the collider. Its object is reached through gameObject().
        return go.AddComponent<engine::Rigidbody>();
    }
    // Each call adds another spy to the component's object, so spying twice on one object would
    // double its lines.
    ContactSpy& Spy(engine::Component& on) { return on.gameObject().AddComponent<ContactSpy>(journal); }

    // Moves the controller like a walking character for `frames` frames: horizontal `velocity` (m/s)
    // plus gravity, held down slightly while grounded.
    void Walk(engine::CharacterController& cc, const engine::Vector3& velocity, int frames) {
        // Starts from rest on each call, so a fall in progress loses its speed between two walks.
        float fall = 0;
        for (int i = 0; i < frames; ++i) {
            // Airborne speed grows by 9.81 * 0.02, about 0.196 m/s per frame, and -0.5 m/s presses
            // a grounded capsule to the floor.
            fall = cc.isGrounded() && fall <= 0 ? -0.5f : fall - 9.81f * kDt;
            cc.Move((velocity + engine::Vector3(0, fall, 0)) * kDt);
            Step();
        }
    }

    void Step(int frames = 1) {
        // Each frame passes exactly kDt, so Step(50) advances one second.
        for (int i = 0; i < frames; ++i) app.Step(kDt);
    }
};

}  // namespace physicstest
