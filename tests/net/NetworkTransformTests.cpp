/*
 * Checks that transform and animator state set by an object's owner reaches the host and the other
 * clients. Peer 0 is the host and the higher indices are clients. Each test builds a MoverWorld,
 * calls Spawn to create one object on the host for a chosen owner, changes it inside world.In for
 * one peer, steps frames, then compares the copies on the other peers. The object id stored by
 * Spawn is what links those copies, so the accessors work only after it.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/AnimatorParameters.h"
#include "net/NetworkAnimator.h"
#include "net/NetworkTransform.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

// "Mover": a synced transform and animator, with a child "Limb" whose sync starts switched off.
void RegisterMover(engine::App& app) {
    RegisterContent(app);
    app.RegisterTemplate("Mover", [](engine::GameObject& root) {
        root.AddComponent<net::NetworkObject>();
        root.AddComponent<net::NetworkTransform>();
        root.AddComponent<net::AnimatorParameters>();
        root.AddComponent<net::NetworkAnimator>();
        engine::GameObject& limb = root.app().CreateGameObject("Limb", &root.transform());
        // The limb has no NetworkObject of its own, so it is reached through the root's copy on
        // each peer.
        limb.AddComponent<net::NetworkTransform>().SetEnabled(false);
    });
}

// A connected world plus the one object under test. The id stays 0 until Spawn sets it, and
// spawning a second time would redirect the accessors to the newer object.
struct MoverWorld {
    NetWorld world;
    net::ObjectId id = 0;
    explicit MoverWorld(size_t clients = 2, double latency = 0.03) : world(MakeOptions(clients, latency)) {
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed
        // connection is recorded here and the test body still runs.
        EXPECT_TRUE(world.ConnectAll());
    }
    static testsupport::NetWorldOptions MakeOptions(size_t clients, double latency) {
        auto o = Options(clients);
        o.latency = latency;
        o.setup = RegisterMover;
        // The configure step from Options is copied before it is replaced, and the new one calls
        // that copy first. Calling o.configure from inside its own replacement would not reach the
        // old step.
        auto base = o.configure;
        o.configure = [base](net::NetworkManager& m) {
            base(m);
            m.AddNetworkPrefab("Mover");
        };
        return o;
    }
    void Spawn(net::ClientId owner) {
        world.In(0, [&] {
            auto* no = world.host().Instantiate("Mover").GetComponent<net::NetworkObject>();
            EXPECT_EQ(no->SpawnWithOwnership(owner), net::SpawnResult::Ok);
            // The id is read only after the spawn call. The frames stepped below give the clients
            // time to create their copies.
            id = no->NetworkObjectId();
        });
        world.StepFrames(5);
    }
    engine::Transform& at(size_t i) { return ById<net::NetworkObject>(world, i, id)->transform(); }
    engine::Transform& limb(size_t i) { return *at(i).Find("Limb"); }
    net::NetworkTransform& sync(size_t i) {
        return *at(i).gameObject().GetComponent<net::NetworkTransform>();
    }
    net::AnimatorParameters& anim(size_t i) {
        return *at(i).gameObject().GetComponent<net::AnimatorParameters>();
    }
};

}  // namespace

TEST(NetworkTransformTests, OthersFollowTheOwnerSmoothly) {
    MoverWorld w;
    w.Spawn(1);
    w.world.In(1, [&] { w.at(1).SetPosition({5, 0, 0}); });
    std::vector<float> hostXs, clientXs;
    for (int frame = 0; frame < 30; ++frame) {
        w.world.Step();
        hostXs.push_back(w.at(0).position().x);
        clientXs.push_back(w.at(2).position().x);
    }
    // A copy that jumped from 0 straight to 5 would be sorted and end correctly, but would have no
    // sample between 0.1 and 4.9. One that overshot and came back would fail the sort check.
    for (const auto* xs : {&hostXs, &clientXs}) {
        EXPECT_TRUE(std::is_sorted(xs->begin(), xs->end()));
        // Interpolated: some frame shows a point between the old and the new position.
        EXPECT_TRUE(std::any_of(xs->begin(), xs->end(), [](float x) { return x > 0.1f && x < 4.9f; }));
        EXPECT_NEAR(xs->back(), 5, 1e-4);
    }
}

TEST(NetworkTransformTests, PositionsInTheRangeArriveQuantisedAndOthersInFull) {
    MoverWorld w;
    w.Spawn(1);
    const float error = w.world.manager(0).config().TransformPositionRange.MaxError();
    struct Case {
        engine::Vector3 position;
        float tolerance;
    };
    // The order matters: the same object goes from inside the range to outside and back, so both
    // changes of form are covered. Near 1000.3 neighbouring floats are about 6e-5 apart, so a
    // tolerance of 1e-5 accepts only the identical x. The 1.01 factor leaves a little room for
    // rounding on top of the largest quantisation error.
    const Case cases[] = {
        {{10.3f, 0.1f, -7.77f}, error * 1.01f},  // inside: within half a step
        {{1000.3f, 2, -0.3f}, 1e-5f},            // outside: in full
        {{-3.3f, 0, 255.9f}, error * 1.01f},     // back inside, near the edge
    };
    for (const Case& c : cases) {
        w.world.In(1, [&] { w.at(1).SetPosition(c.position); });
        // Followers interpolate, so the comparison waits until they have settled; an earlier
        // sample could be a point on the way.
        w.world.StepFrames(30);
        for (size_t i : {0, 2}) {
            const engine::Vector3 p = w.at(i).position();
            EXPECT_NEAR(p.x, c.position.x, c.tolerance) << "peer " << i << " at " << c.position.x;
            EXPECT_NEAR(p.y, c.position.y, c.tolerance) << "peer " << i << " at " << c.position.x;
            EXPECT_NEAR(p.z, c.position.z, c.tolerance) << "peer " << i << " at " << c.position.x;
        }
    }
}

TEST(NetworkTransformTests, TeleportSnapsEverywhereAndOnlyTheOwnerMayTeleport) {
    MoverWorld w;
    w.Spawn(1);
    engine::LogCapture capture(w.world.app(2).log());
    // Peer 2 is not the owner. Its refused target has x = -9, so if it leaked to a peer, the wait
    // below for a nonzero x could stop at -9 instead of 100.
    w.world.In(2, [&] { w.sync(2).Teleport({-9, 0, 0}, engine::Quaternion::identity(), {1, 1, 1}); });
    EXPECT_TRUE(capture.Contains("only the owner teleports"));
    w.world.In(1, [&] { w.sync(1).Teleport({100, 0, 0}, engine::Quaternion::Euler(0, 45, 0), {3, 3, 3}); });
    for (size_t i : {0, 2}) {
        ASSERT_TRUE(w.world.StepUntil([&] { return w.at(i).position().x != 0; }, 20));
        // The first frame that shows a change shows the whole jump.
        EXPECT_FLOAT_EQ(w.at(i).position().x, 100);
        EXPECT_NEAR(w.at(i).eulerAngles().y, 45, 1e-3);
        EXPECT_FLOAT_EQ(w.at(i).localScale().x, 3);
    }
}

TEST(NetworkTransformTests, AChildsSyncCanBeSwitchedOnAtRunTime) {
    MoverWorld w;
    w.Spawn(2);
    w.world.In(2, [&] { w.limb(2).SetLocalPosition({0, 1, 0}); });
    w.world.StepFrames(10);
    // The sync is still off, so the owner's move to y = 1 must leave the host's limb at exactly 0.
    EXPECT_EQ(w.limb(0).localPosition().y, 0);
    // The test switches the component on at each peer itself and does not rely on the enabled flag
    // travelling. The owner then moves again, to y = 2, which gives the followers a fresh change
    // to show.
    for (size_t i = 0; i < w.world.size(); ++i)
        w.world.In(i,
                   [&] { w.limb(i).gameObject().GetComponent<net::NetworkTransform>()->SetEnabled(true); });
    w.world.In(2, [&] { w.limb(2).SetLocalPosition({0, 2, 0}); });
    w.world.StepFrames(15);
    for (size_t i : {0, 1}) EXPECT_NEAR(w.limb(i).localPosition().y, 2, 1e-4) << "peer " << i;
}

TEST(NetworkTransformTests, ALateJoinerStartsWhereTheOwnerIs) {
    MoverWorld w(2);
    // Client 2 leaves before the spawn, so it sees neither the object's creation nor the moves
    // made while it is away.
    w.world.In(2, [&] { w.world.manager(2).Shutdown(); });
    w.Spawn(1);
    for (size_t i : {0, 1})
        w.world.In(i,
                   [&] { w.limb(i).gameObject().GetComponent<net::NetworkTransform>()->SetEnabled(true); });
    w.world.In(1, [&] {
        w.at(1).SetPosition({2, 3, 4});
        w.limb(1).SetLocalPosition({0, 0, 7});
    });
    w.world.StepFrames(15);
    ASSERT_TRUE(w.world.StartClient(2));
    ASSERT_TRUE(w.world.StepUntil([&] { return w.world.IsConnected(2); }));
    // No frames are stepped between the connection and these checks, so the joiner must already
    // hold the current pose. The test never enables the limb's sync on peer 2, yet its position
    // must still be 7.
    EXPECT_NEAR(w.at(2).position().z, 4, 1e-4);
    EXPECT_NEAR(w.limb(2).localPosition().z, 7, 1e-4);
}

TEST(NetworkAnimatorTests, ParametersTriggersAndLayerStatesFollowTheOwner) {
    MoverWorld w;
    w.Spawn(1);
    w.world.In(1, [&] {
        net::AnimatorParameters& a = w.anim(1);
        a.SetFloat("Speed", 2.5f);
        a.SetBool("IsHoldingItem", true);
        a.SetInteger("Combo", -3);
        a.SetTrigger("Jump");
        a.SetLayerState(1, "Run");
    });
    // A non-owner's changes go nowhere (and the owner's state replaces them).
    w.world.In(2, [&] { w.anim(2).SetFloat("Speed", 9); });
    w.world.StepFrames(10);
    // The owner is checked too: the 9 written on peer 2 must not have travelled back to it.
    EXPECT_FLOAT_EQ(w.anim(1).GetFloat("Speed"), 2.5f);
    for (size_t i : {0, 2}) {
        net::AnimatorParameters& a = w.anim(i);
        EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 2.5f);
        EXPECT_TRUE(a.GetBool("IsHoldingItem"));
        EXPECT_EQ(a.GetInteger("Combo"), -3);
        // The first call uses the trigger up and the second finds it gone. This also clears peer
        // 2's copy for the last check, where a trigger sent again with the later Speed change
        // would show.
        EXPECT_TRUE(a.ConsumeTrigger("Jump"));
        EXPECT_FALSE(a.ConsumeTrigger("Jump"));
        EXPECT_EQ(a.GetLayerState(1), "Run");
    }
    w.world.In(1, [&] { w.anim(1).SetFloat("Speed", 4); });
    w.world.StepFrames(5);
    EXPECT_FLOAT_EQ(w.anim(2).GetFloat("Speed"), 4);
    EXPECT_FALSE(w.anim(2).IsTriggerSet("Jump"));  // a trigger is sent once
}
