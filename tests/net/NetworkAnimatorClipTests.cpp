/*
 * Gives client 1 a swinging object, lets it set the attack trigger and checks what the host and
 * both clients make of it. RegisterSwinger adds the template to the shared content,
 * SwingController supplies its one-layer state machine, and a ClipEventCount on every copy tallies
 * events locally, so the peers can be compared through the object id.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/animation/Animator.h"
#include "net/NetworkAnimator.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

// Counts the clip events its animator raises on this peer.
struct ClipEventCount : engine::Behaviour {
    std::map<std::string, int> counts;
    void Awake() override {
        // The animator is used unchecked, so it must be on the object by the time this runs.
        GetComponent<engine::Animator>()->clipEvent.Add(this, [this](const std::string& e) { ++counts[e]; });
    }
};

std::shared_ptr<const engine::AnimatorController> SwingController() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->animationClips = {{"Attack", 0.4f, false, {{0.2f, "OnAttack"}}}};
    engine::AnimatorControllerLayer arms{"Arms", "Empty", {}, {}};
    arms.states = {{"Empty", "", 1, {}}, {"Attack", "Attack", 1, {{"Empty", {}, true, 1.0f}}}};
    // This can fire from any state, so a trigger still set after the swing would start a second
    // one and raise the count to 2.
    arms.anyStateTransitions = {{"Attack", {{engine::AnimatorConditionMode::If, "Attack", 0}}}};
    c->layers = {arms};
    return c;
}

void RegisterSwinger(engine::App& app) {
    // The shared content stays, because the configure step from Options still adds the "Player"
    // prefab.
    RegisterContent(app);
    app.RegisterTemplate("Swinger", [](engine::GameObject& root) {
        root.AddComponent<net::NetworkObject>();
        root.AddComponent<engine::Animator>().SetController(SwingController());
        root.AddComponent<net::NetworkAnimator>();
        root.AddComponent<ClipEventCount>();
    });
}

}  // namespace

// The owner's swing reaches the others as the trigger together with the new layer state; each peer
// must play it once, firing its clip event once, and not start it again from the leftover trigger.
TEST(NetworkAnimatorTests, OwnersSwingPlaysOnceWithItsClipEventOnEveryPeer) {
    auto options = Options(2);
    options.setup = RegisterSwinger;
    auto base = options.configure;
    options.configure = [base](net::NetworkManager& m) {
        base(m);
        m.AddNetworkPrefab("Swinger");
    };
    NetWorld world(options);
    ASSERT_TRUE(world.ConnectAll());
    net::ObjectId id = 0;
    // A failed ASSERT leaves just this lambda, with id still 0.
    world.In(0, [&] {
        auto* no = world.host().Instantiate("Swinger").GetComponent<net::NetworkObject>();
        ASSERT_EQ(no->SpawnWithOwnership(1), net::SpawnResult::Ok);
        id = no->NetworkObjectId();
    });
    // The spawn has to reach client 1 before it looks the object up, as the result of ById is
    // dereferenced unchecked.
    world.StepFrames(5);
    world.In(1, [&] {
        ById<net::NetworkObject>(world, 1, id)->GetComponent<engine::Animator>()->SetTrigger("Attack");
    });
    // The wait runs on past the swing so that a repeated start would show up in the counts.
    world.StepFrames(90);
    for (size_t peer : {0, 1, 2}) {
        SCOPED_TRACE(peer);
        auto* object = ById<net::NetworkObject>(world, peer, id);
        // A peer whose event never fired reads 0 here, since the map creates missing entries.
        EXPECT_EQ(object->GetComponent<ClipEventCount>()->counts["OnAttack"], 1);
        EXPECT_EQ(object->GetComponent<engine::Animator>()->GetLayerState(0), "Empty");
    }
}
