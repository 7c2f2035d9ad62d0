#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsFixture;

namespace {

using Joints = PhysicsFixture;

struct Limb {
    Rigidbody* body = nullptr;
    CharacterJoint* joint = nullptr;  // to the previous limb
};

// A chain of 1 m capsules along +x from `start`, each limb a child of the previous one, joined end to
// end like the limbs of a ragdoll; kinematic until released.
std::vector<Limb> BuildChain(PhysicsFixture& f, const Vector3& start, int count) {
    std::vector<Limb> limbs;
    Transform* parent = nullptr;
    for (int i = 0; i < count; ++i) {
        GameObject& go = f.app.CreateGameObject("limb" + std::to_string(i), parent);
        go.transform().SetPosition(start + Vector3(0.5f + float(i), 0, 0));
        auto& capsule = go.AddComponent<CapsuleCollider>();
        capsule.SetDirection(0);
        capsule.SetRadius(0.15f);
        capsule.SetHeight(1);
        Limb limb;
        limb.body = &go.AddComponent<Rigidbody>();
        limb.body->SetIsKinematic(true);
        if (i > 0) {
            limb.joint = &go.AddComponent<CharacterJoint>();
            limb.joint->SetConnectedBody(limbs.back().body);
            limb.joint->SetAnchor({-0.5f, 0, 0});
            limb.joint->SetAxis({1, 0, 0});
            limb.joint->SetSwingAxis({0, 1, 0});
            limb.joint->SetTwistLimits(-20, 20);
            limb.joint->SetSwingLimits(45, 45);
        }
        limbs.push_back(limb);
        parent = &go.transform();
    }
    return limbs;
}

TEST_F(Joints, RagdollChainStaysJoinedWhenReleased) {
    Ground();
    std::vector<Limb> limbs = BuildChain(*this, {0, 3, 0}, 4);
    Step(5);
    // Kinematic limbs hold their poses.
    EXPECT_NEAR(limbs[3].body->transform().position().y, 3, 1e-4f);
    for (Limb& limb : limbs) limb.body->SetIsKinematic(false);
    limbs[0].body->AddForce({0, 0, 3}, ForceMode::VelocityChange);  // a twisting fall
    float worstGap = 0;
    for (int i = 0; i < 200; ++i) {
        Step();
        for (size_t k = 1; k < limbs.size(); ++k) {
            // The joint's end of this limb and the matching end of the previous one.
            const Vector3 here = limbs[k].body->transform().TransformPoint({-0.5f, 0, 0});
            const Vector3 there = limbs[k - 1].body->transform().TransformPoint({0.5f, 0, 0});
            worstGap = std::max(worstGap, Vector3::Distance(here, there));
        }
    }
    EXPECT_LT(worstGap, 0.05f);
    for (const Limb& limb : limbs) {
        EXPECT_LT(limb.body->transform().position().y, 0.5f);  // landed
        EXPECT_GT(limb.body->transform().position().y, 0.1f);  // on the ground, not through it
    }
}

TEST_F(Joints, SwingLimitHoldsALimbUp) {
    // One limb joined to the world at its left end, with swing limits of 15 degrees: gravity cannot
    // pull it further down than that.
    GameObject& go = app.CreateGameObject("arm");
    go.transform().SetPosition({0.5f, 3, 0});
    auto& capsule = go.AddComponent<CapsuleCollider>();
    capsule.SetDirection(0);
    capsule.SetRadius(0.1f);
    capsule.SetHeight(1);
    go.AddComponent<Rigidbody>();
    auto& joint = go.AddComponent<CharacterJoint>();
    joint.SetAnchor({-0.5f, 0, 0});
    joint.SetSwingLimits(15, 15);
    Step(150);
    const Vector3 tip = go.transform().TransformPoint({0.5f, 0, 0});
    const Vector3 root = go.transform().TransformPoint({-0.5f, 0, 0});
    EXPECT_LT(Vector3::Distance(root, {0, 3, 0}), 0.02f);
    const float droop = std::asin(std::clamp(3 - tip.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    EXPECT_GT(droop, 10);
    EXPECT_LT(droop, 18);
    // Without the joint the limb falls.
    joint.SetEnabled(false);
    Step(20);
    EXPECT_LT(go.transform().position().y, 2.5f);
}

}  // namespace
