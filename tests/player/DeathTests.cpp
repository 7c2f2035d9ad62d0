// Death of a player on every peer: the ragdoll simulated by the dead player's peer and followed by
// the others, the spectating hand-off, the kill triggers decided by the host's copies, and the
// remote calls that only the host or the owner may send.
#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/ClientNetworkTransform.h"
#include "game/player/SpectateHandOff.h"
#include "tests/player/PlayerWorld.h"

namespace {

using engine::Vector3;
using playertest::In;
using playertest::MatchWorld;
using playertest::PlayerWorld;

// What each peer's spectator hand-off was asked to do.
struct SpectateSpy {
    std::vector<std::string> watched;  // names of the targets of "watch the own ragdoll"
    int randomPlayer = 0;

    void Install(engine::App& app) {
        SpectateHandOff& handOff = SpectateHandOff::Of(app);
        handOff.spectateLocalPlayer = [this](engine::Transform& target) {
            watched.push_back(target.gameObject().name());
        };
        handOff.spectateRandomPlayer = [this] { ++randomPlayer; };
    }
};

engine::Rigidbody* Hips(PlayerManager& player) {
    return player.limbsRigidbodies.empty() ? nullptr : player.limbsRigidbodies.front().Get();
}

// Peer p's copy of a dead character is a ragdoll: capsule and animator off, limb colliders on;
// the owner simulates the limbs, the others follow their network transforms.
void ExpectRagdoll(PlayerManager& copy, bool simulates, const std::string& where) {
    EXPECT_TRUE(copy.isDead) << where;
    EXPECT_FALSE(copy.characterController->enabled()) << where;
    EXPECT_FALSE(copy.myAnimator->enabled()) << where;
    EXPECT_FALSE(copy.playerCanvas->activeSelf()) << where;
    ASSERT_FALSE(copy.limbsRigidbodies.empty()) << where;
    for (const auto& body : copy.limbsRigidbodies) {
        EXPECT_TRUE(body->enabled()) << where;
        EXPECT_EQ(body->isKinematic(), !simulates) << where;
        EXPECT_TRUE(body->GetComponent<ClientNetworkTransform>()->enabled()) << where;
    }
    for (const auto& collider : copy.ragdollColliders) EXPECT_TRUE(collider->enabled()) << where;
}

void Kill(PlayerWorld& w, uint64_t clientId) {
    In(w.host(), [&] { NetworkGameManager::Instance()->KillPlayer(clientId); });
}

TEST(Death, RunsOnEveryPeerWithTheOwnersRagdollFollowedAndHandsTheViewOver) {
    PlayerWorld w(2);
    for (size_t i = 0; i < 3; ++i) w.Spawn(i, {-4.0f + 4 * float(i), 0.1f, 0});
    for (size_t i = 0; i < 3; ++i) w.Enable(i);
    SpectateSpy spies[3];
    for (size_t i = 0; i < 3; ++i) spies[i].Install(w.peer(i));
    w.StepFor(0.3f);

    Kill(w, w.id(1));
    w.StepFor(0.2f);
    for (size_t p = 0; p < 3; ++p) ExpectRagdoll(*w.Character(p, 1), p == 1, w.peer(p).name());
    for (size_t p : {0u, 2u}) EXPECT_FALSE(w.Character(p, p)->isDead) << "only the victim dies";

    // The dead peer: bar down, first-person look off, the own ragdoll watched, then someone else.
    PlayerManager& dead = *w.Character(1, 1);
    EXPECT_EQ(dead.healthManager->currentHealth, 0);
    EXPECT_FALSE(dead.fpvCamera->enabled());
    EXPECT_TRUE(dead.controller->stopActivity);
    EXPECT_EQ(spies[1].watched, std::vector<std::string>{"Spine Focus Outside"});
    EXPECT_TRUE(spies[0].watched.empty() && spies[2].watched.empty());

    // The limbs fall on the owner and the other peers follow them.
    w.StepFor(1.5f);
    const Vector3 owned = Hips(dead)->transform().position();
    EXPECT_LT(owned.y, 0.6f);
    for (size_t p : {0u, 2u}) {
        const Vector3 followed = Hips(*w.Character(p, 1))->transform().position();
        EXPECT_LT(Vector3::Distance(followed, owned), 0.2f) << w.peer(p).name();
    }

    EXPECT_EQ(spies[1].randomPlayer, 0);
    w.StepFor(3.4f);  // 5 s after the death
    EXPECT_EQ(spies[1].randomPlayer, 1);
    EXPECT_EQ(spies[0].randomPlayer + spies[2].randomPlayer, 0);

    // A second kill changes nothing anywhere.
    Kill(w, w.id(1));
    w.StepFor(5.2f);
    EXPECT_EQ(spies[1].watched.size(), 1u);
    EXPECT_EQ(spies[1].randomPlayer, 1);
}

TEST(Death, TheHostsOwnDeathRunsOnTheHostAsOnEveryPeer) {
    PlayerWorld w(1);
    PlayerManager* own = w.Spawn(0, {0, 0.1f, 0});
    w.Spawn(1, {3, 0.1f, 0});
    w.Enable(0);
    SpectateSpy spy;
    spy.Install(w.host());
    w.StepFor(0.2f);

    // Health running out on the host reports the death, which the host applies to itself at once.
    In(w.host(), [&] { own->healthManager->TakeDamage(150); });
    ExpectRagdoll(*own, true, "host");
    EXPECT_EQ(spy.watched.size(), 1u);
    EXPECT_FALSE(own->fpvCamera->enabled());
    EXPECT_TRUE(MatchWorld::Roster(w.host())->GetPlayerData(0).isEliminated);
    w.StepFor(0.2f);
    ExpectRagdoll(*w.Character(1, 0), false, "client");
}

TEST(Death, KillTriggersAreDecidedByTheHostsCopy) {
    struct Case {
        const char* name;
        const char* tag;
        bool inPool, dead;
        bool water, pool, kills;
    };
    const Case cases[] = {
        {"water", Utils::WATER_TRIGGER_TAG, false, false, true, false, true},
        {"water in a pool", Utils::WATER_TRIGGER_TAG, true, false, true, false, true},
        {"pool", Utils::POOL_TRIGGER_TAG, false, false, false, true, false},
        {"die trigger", Utils::DIE_TRIGGER_TAG, false, false, false, false, true},
        {"die trigger in a pool", Utils::DIE_TRIGGER_TAG, true, false, false, true, false},
        {"dead", Utils::WATER_TRIGGER_TAG, false, true, false, false, false},
        {"something else", "Untagged", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        for (size_t copyOn : {0u, 1u}) {
            PlayerWorld w(1);
            w.Spawn(0, {-3, 0.1f, 0});
            w.Spawn(1, {3, 0.1f, 0});
            PlayerManager& copy = *w.Character(copyOn, 1);
            engine::GameObject& volume = w.Box(copyOn, "Volume", {20, 20, 20}, {1, 1, 1});
            volume.SetTag(c.tag);
            int water = 0, pool = 0;
            copy.OnFallUnderWater.Add([&] { ++water; });
            copy.OnFallUnderPool.Add([&] { ++pool; });
            copy.isUnderPool = c.inPool;
            copy.isDead = c.dead;
            In(w.peer(copyOn), [&] { copy.OnTriggerEnter(*volume.GetComponent<engine::Collider>()); });
            w.StepFor(0.1f);
            const std::string where =
                std::string(c.name) + (copyOn == 0 ? " (host's copy)" : " (owner's copy)");
            EXPECT_EQ(water, c.water ? 1 : 0) << where;
            EXPECT_EQ(pool, c.pool ? 1 : 0) << where;
            const bool killed = MatchWorld::Roster(w.host())->GetPlayerData(w.id(1)).isEliminated;
            EXPECT_EQ(killed, c.kills && copyOn == 0) << where;
        }
    }
}

TEST(Death, TheHostsCopyKillsACharacterThatFallsIntoWater) {
    PlayerWorld w(1);
    w.Spawn(0, {-5, 0.1f, 0});
    engine::GameObject& water = w.Box(0, "Lake", {5, 0.5f, 0}, {4, 1, 4});
    water.SetTag(Utils::WATER_TRIGGER_TAG);
    In(w.host(), [&] { water.GetComponent<engine::BoxCollider>()->SetIsTrigger(true); });
    PlayerManager* own = w.Spawn(1, {5, 4, 0});  // the owner's character drops into the lake
    ASSERT_TRUE(w.StepUntil([&] { return own->isDead; }, 200));
    EXPECT_TRUE(w.Character(0, 1)->isDead);
}

TEST(Death, CallsOnlyTheHostOrTheOwnerMaySendChangeNothingFromAnyoneElse) {
    PlayerWorld w(2);
    for (size_t i = 0; i < 3; ++i) w.Spawn(i, {-4.0f + 4 * float(i), 0.1f, 0});
    w.StepFor(0.2f);
    const Vector3 before = w.Character(1, 1)->transform().position();

    // Client 2 tries the host's calls on client 1's character, and client 1's own owner calls.
    int jumps = 0, hits = 0;
    for (size_t p : {0u, 1u}) {
        w.Character(p, 1)->controller->onJump.Add([&](bool, bool) { ++jumps; });
        w.Character(p, 1)->attackHandler->onPlayerHit.Add([&] { ++hits; });
    }
    engine::LogCapture log(w.peer(2).log());
    In(w.peer(2), [&] {
        w.Character(2, 1)->controller->OnJumpedRpc(true, true);
        w.Character(2, 1)->attackHandler->OnLocalPlayerHitRpc();
        w.Character(2, 1)->attackHandler->OnOwnerDamageRpc(true);
        PlayerManager& other = *w.Character(2, 1);
        other.DieRpc(w.id(1));
        other.RecieveSpawnPosRpc({50, 50, 50});
        other.SendRagdollTransformsRpc();
        other.attackHandler->KnockOutPlayerRpc({1, 0, 0}, 1000, 50);
    });
    w.StepFor(0.2f);
    for (size_t p = 0; p < 3; ++p) {
        PlayerManager& copy = *w.Character(p, 1);
        EXPECT_FALSE(copy.isDead) << w.peer(p).name();
        EXPECT_TRUE(copy.characterController->enabled()) << w.peer(p).name();
    }
    EXPECT_LT(Vector3::Distance(w.Character(1, 1)->transform().position(), before), 0.1f);
    EXPECT_EQ(w.Character(1, 1)->healthManager->currentHealth, 100);
    EXPECT_EQ(jumps, 0);
    EXPECT_EQ(hits, 0);

    // The owner's ragdoll call while its player lives is refused on every peer.
    engine::LogCapture hostLog(w.host().log());
    engine::LogCapture otherLog(w.peer(2).log());
    In(w.peer(1), [&] { w.Character(1, 1)->SendRagdollTransformsRpc(); });
    w.StepFor(0.2f);
    for (size_t p = 0; p < 3; ++p)
        EXPECT_TRUE(w.Character(p, 1)->characterController->enabled()) << w.peer(p).name();
    EXPECT_TRUE(hostLog.Contains(engine::LogLevel::Warning, "SendRagdollTransformsRpc for a living player"));
    EXPECT_TRUE(otherLog.Contains(engine::LogLevel::Warning, "SendRagdollTransformsRpc for a living player"));
}

}  // namespace
