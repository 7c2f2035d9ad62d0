// Melee: a swing's trigger decides the hit on the attacker's peer, the host checks and relays it to
// the victim's owner, who takes the damage and the knock-back; every peer plays the hit. Hazards
// knock the own character back once per contact.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "content/player/PlayerContent.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/platform/Application.h"
#include "engine/render/ParticleSystem.h"
#include "game/minigames/items/Item.h"
#include "game/player/AttackTrigger.h"
#include "game/player/CollisionDetector.h"
#include "game/player/Hazards.h"
#include "game/player/ImpactReceiver.h"
#include "game/player/MeleeHitCheck.h"
#include "game/player/PlayerAudio.h"
#include "game/player/TouchField.h"
#include "game/settings/TouchControls.h"
#include "tests/player/PlayerWorld.h"

namespace {

using engine::Vector3;
using playertest::In;
using playertest::MatchWorld;
using playertest::PlayerWorld;

// Host, attacker (client 1) and victim (client 2), facing each other 1.2 m apart along z, every push
// trigger dealing 10 to 19.
struct Arena {
    // Peer 0 is the host and peers 1 and 2 are the clients. Character(p, i) is peer p's copy of
    // the character that peer i plays, so Character(0, 2) is the host's copy of the victim and
    // Character(2, 2) the victim's own.
    PlayerWorld w{2};
    // Pairs hold the attacker's id first, then the victim's.
    std::vector<std::pair<uint64_t, uint64_t>> hostHits;  // onHittedPlayer on the host

    // Order matters here: the characters must exist before they can be enabled, turned or given
    // damage limits, and the closing 0.3 s run lets the scene settle before a test acts. The
    // listener holds this pointer, so an Arena has to stay where it was built.
    Arena() {
        w.Spawn(0, {-6, 0.1f, 0});
        w.Spawn(1, {0, 0.1f, 0});
        w.Spawn(2, {0, 0.1f, 1.2f});
        for (size_t i = 0; i < 3; ++i) w.Enable(i);
        // The victim is turned on its owner's peer, the one that plays that character.
        In(w.peer(2),
           [&] { w.Character(2, 2)->transform().SetRotation(engine::Quaternion::Euler(0, 180, 0)); });
        SetDamage(true);
        In(w.host(), [&] {
            AttackHandler::onHittedPlayer().Add(
                [this](uint64_t a, uint64_t v) { hostHits.emplace_back(a, v); });
        });
        w.StepFor(0.3f);
    }
    // Writes all nine copies, three characters on three peers, because the attacker's peer draws
    // the damage while the host clamps the relayed value by its own copy. Setting one peer alone
    // would let the two disagree.
    void SetDamage(bool enabled) {
        for (size_t p = 0; p < 3; ++p)
            for (size_t i = 0; i < 3; ++i) {
                AttackTrigger& push = *w.Character(p, i)->attackHandler->pushAttack;
                push.enableDamage = enabled;
                push.minDamageAmountOnHit = 10;
                // The upper bound is exclusive: 10 and 20 give 10 to 19, which is why a hugely
                // oversized hit later costs 19 and leaves 81 health.
                push.maxDamageAmountOnHit = 20;
            }
    }
    // Reads the owner's copy, since health and knock-back are worked out there and other peers'
    // copies do not show them.
    PlayerManager& victim() { return *w.Character(2, 2); }
    PlayerManager& attacker() { return *w.Character(1, 1); }
    // A hit sent by peer `from` on its copy of the victim, as a trigger contact sends it.
    void SendHit(size_t from, Vector3 direction, int32_t force, int32_t damage) {
        In(w.peer(from), [&] { w.Character(from, 2)->attackHandler->HitOwnerRpc(direction, force, damage); });
        w.StepFor(0.1f);
    }
    // Counts plays on peer p's own copy of the victim, so a hit that is shown twice or not at all
    // on one peer can be told apart.
    int HitParticles(size_t p) { return w.Character(p, 2)->hitParticle->playCount(); }
};

TEST(Melee, ASwingHitsTheVictimThroughTheHostWithDamageKnockBackAndTheHitEverywhere) {
    Arena a;
    std::vector<int> hitSounds(3, 0);
    // Each peer's copy of the victim gets its own counter, because the hit event is raised
    // separately on each of them.
    for (size_t p = 0; p < 3; ++p)
        a.w.Character(p, 2)->attackHandler->onPlayerHit.Add([&hitSounds, p] { ++hitSounds[p]; });
    // The draw is scripted on the attacker's peer, where the damage is chosen. The range holds ten
    // values, so 0.55 x 10 = 5.5 gives a whole part of 5 and a total of 15.
    a.w.peer(1).random().Script({0.55});  // damage 10 + 5
    In(a.w.peer(1), [&] { a.attacker().attackHandler->OnAttackPressed(); });
    a.w.StepFor(0.2f);

    // This must stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(a.hostHits.size(), 1u);
    EXPECT_EQ(a.hostHits[0], std::make_pair(a.w.id(1), a.w.id(2)));
    // 100 starting health less the scripted 15.
    EXPECT_EQ(a.victim().healthManager->currentHealth, 85);
    // Exactly one on each peer: zero would mean the hit was not passed on, two that a peer played
    // it both locally and on relay.
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(a.HitParticles(p), 1) << a.w.peer(p).name();
        EXPECT_EQ(hitSounds[p], 1) << a.w.peer(p).name();
    }
    // Knocked along the attacker's look (+z), starting at 10 / 3 m/s and fading.
    EXPECT_GT(a.victim().transform().position().z, 1.25f);
    EXPECT_EQ(a.w.Character(0, 2)->healthManager->currentHealth, 0) << "health is the owner's alone";
}

TEST(Melee, WithoutDamageTheHitStillKnocksBackAndSoundsButBleedsNothing) {
    Arena a;
    a.SetDamage(false);
    // The impact is read on the victim's own copy, which is the one that moves.
    ImpactReceiver& impact = *a.victim().GetComponent<ImpactReceiver>();
    In(a.w.peer(1), [&] { a.attacker().attackHandler->OnAttackPressed(); });
    // Steps frame by frame and stops at the first push, because the push fades each frame and a
    // fixed wait would measure a weakened one. The limit of 20 ends the loop if no hit comes.
    for (int i = 0; i < 20 && impact.impact.magnitude() == 0; ++i) a.w.Step();
    // Force 10 divided by 3 gives about 3.33 m/s. The tolerance covers the fading that happens
    // before the value can be read.
    EXPECT_NEAR(impact.impact.magnitude(), 10.0f / 3, 0.5f);
    EXPECT_EQ(a.victim().healthManager->currentHealth, 100);
    EXPECT_EQ(a.HitParticles(2), 0);
    // The host's event tells of the hit itself, so it is raised even when no damage is dealt.
    EXPECT_EQ(a.hostHits.size(), 1u);
}

TEST(Melee, TheHostRefusesForgedNonFiniteAndOutOfReachHitsAndClampsOversizedOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // The peer that sends the call. With 2 the victim's owner tries to hit its own character.
        size_t from;
        Vector3 direction;
        // Values as sent, before the host clamps them.
        int32_t force, damage;
        bool attackerDead, victimDead;
        bool relayed;
        int32_t health;     // the victim's afterwards
        float impactSpeed;  // right after the hit
    };
    // Worked results: 100 - 12 = 88 for the honest hit, and 100 - 19 = 81 for the oversized one,
    // whose force also falls back to 10 and so gives the same 10 / 3 push. Negative damage becomes
    // 0 and does not heal, yet the push stays. A refused hit leaves 100 health and no push.
    const Case cases[] = {
        {"honest", 1, {0, 0, 1}, 10, 12, false, false, true, 88, 10.0f / 3},
        {"oversized force and damage are clamped",
         1,
         {0, 0, 1},
         100000,
         5000,
         false,
         false,
         true,
         81,
         10.0f / 3},
        {"negative damage counts as none", 1, {0, 0, 1}, 10, -50, false, false, true, 100, 10.0f / 3},
        {"NaN direction", 1, {nan, 0, 1}, 10, 12, false, false, false, 100, 0},
        {"infinite direction", 1, {inf, 0, 0}, 10, 12, false, false, false, 100, 0},
        {"the victim's own peer", 2, {0, 0, 1}, 10, 12, false, false, false, 100, 0},
        {"from a dead attacker", 1, {0, 0, 1}, 10, 12, true, false, false, 100, 0},
        {"on a dead victim", 1, {0, 0, 1}, 10, 12, false, true, false, 100, 0},
    };
    // A new arena for each case keeps health, recorded hits and leftover push from reaching the
    // next one.
    for (const Case& c : cases) {
        Arena a;
        // The flag is set on the host's copy alone, since the host does the checking. The
        // attacker's peer still takes itself to be alive and sends the hit.
        if (c.attackerDead) In(a.w.host(), [&] { a.w.Character(0, 1)->isDead = true; });
        // The victim is put out through the host's roster instead of the character's flag. The
        // entry is read into a local copy, so the change takes effect through UpdatePlayerData.
        if (c.victimDead) {
            PlayerData data = MatchWorld::Roster(a.w.host())->GetPlayerData(a.w.id(2));
            data.isEliminated = true;
            In(a.w.host(), [&] { MatchWorld::Roster(a.w.host())->UpdatePlayerData(data); });
            a.w.StepFor(0.1f);
        }
        // Capturing starts after the setup, so the warning found below belongs to this case's hit.
        engine::LogCapture log(a.w.host().log());
        ImpactReceiver& impact = *a.victim().GetComponent<ImpactReceiver>();
        // Calls the RPC directly, without a swing or trigger contact, so that values no real swing
        // would produce can reach the host.
        In(a.w.peer(c.from),
           [&] { a.w.Character(c.from, 2)->attackHandler->HitOwnerRpc(c.direction, c.force, c.damage); });
        float speed = 0;
        // An accepted hit ends the loop at its first push, before it fades much. A refused one
        // runs all ten frames, which gives a wrongly relayed hit time to show itself.
        for (int i = 0; i < 10 && speed == 0; ++i) {
            a.w.Step();
            speed = impact.impact.magnitude();
        }
        EXPECT_EQ(a.hostHits.size(), c.relayed ? 1u : 0u) << c.name;
        EXPECT_EQ(a.victim().healthManager->currentHealth, c.health) << c.name;
        EXPECT_NEAR(speed, c.impactSpeed, 0.5f) << c.name;
        // A NaN that got into the push would spread to the position on the next move and could not
        // be undone, so this is checked for refused hits too.
        EXPECT_TRUE(std::isfinite(a.victim().transform().position().x)) << c.name;
        if (!c.relayed)
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "HitOwnerRpc from client")) << c.name;
    }
}

TEST(Melee, CheckRelayedHitRule) {
    // The largest force, then the largest damage.
    const MeleeLimits limits{10, 19};
    const MeleeHit honest{{0, 0, 1}, 10, 15};
    struct Case {
        const char* name;
        MeleeHit hit;
        // Three flags in order: the target is the sender's own character, the sender is out, the
        // victim is out. Empty braces leave all three false.
        MeleeParties parties;
        MeleeRejection rejection;
        int32_t force, damage;
    };
    // Force is held between 0 and 10 and damage between 0 and 19, so 99 and 99 become 10 and 19,
    // while -5 and -5 become 0 and 0.
    const Case cases[] = {
        {"within limits", honest, {}, MeleeRejection::None, 10, 15},
        {"clamped", {{0, 0, 1}, 99, 99}, {}, MeleeRejection::None, 10, 19},
        {"negative", {{0, 0, 1}, -5, -5}, {}, MeleeRejection::None, 0, 0},
        {"NaN", {{0, std::nanf(""), 0}, 10, 15}, {}, MeleeRejection::NonFiniteDirection, 0, 0},
        {"own character", honest, {true, false, false}, MeleeRejection::OwnCharacter, 0, 0},
        {"attacker out", honest, {false, true, false}, MeleeRejection::SenderOut, 0, 0},
        {"victim out", honest, {false, false, true}, MeleeRejection::VictimOut, 0, 0},
    };
    for (const Case& c : cases) {
        const MeleeVerdict v = CheckRelayedHit(c.hit, limits, c.parties);
        EXPECT_EQ(v.rejection, c.rejection) << c.name;
        // A refused hit has no meaningful force or damage, so the zeros in those rows are fillers
        // and are not compared.
        if (c.rejection != MeleeRejection::None) continue;
        EXPECT_EQ(v.hit.force, c.force) << c.name;
        EXPECT_EQ(v.hit.damage, c.damage) << c.name;
    }
}

TEST(Melee, TheFirstContactSpendsTheSwingAndAPressDuringASwingDoesNothing) {
    Arena a;
    // The push first touches a wall right in front; stepping up to the victim afterwards (1.8 m
    // away) hits nobody.
    In(a.w.peer(2), [&] { a.victim().transform().SetPosition({0, 0.1f, 1.8f}); });
    a.w.StepFor(0.2f);
    // The wall is added on the attacker's peer because that is where a swing's contacts are
    // decided. It fills z 0.55 to 0.65, between the attacker at 0 and the victim at 1.8.
    a.w.Box(1, "Wall", {0, 1.2f, 0.6f}, {2, 2.4f, 0.1f});
    AttackHandler& attack = *a.attacker().attackHandler;
    In(a.w.peer(1), [&] { attack.OnAttackPressed(); });
    // Long enough for the swing to start and meet the wall, short enough that it is still running,
    // as the next check requires.
    a.w.StepFor(0.06f);
    ASSERT_TRUE(attack.inAnimation);
    EXPECT_TRUE(attack.controller->isAttacking);
    // From z 0.7 the victim is 1.1 m away, closer than the 1.2 m at which a swing lands in the
    // first test. A miss here is therefore due to the spent swing and not to distance.
    In(a.w.peer(1), [&] { a.attacker().transform().SetPosition({0, 0.1f, 0.7f}); });
    a.w.StepFor(0.04f);
    // If this press armed the trigger again, the victim now in reach would be hit and hostHits
    // would not stay empty.
    In(a.w.peer(1), [&] { attack.OnAttackPressed(); });  // still swinging: ignored
    a.w.StepFor(0.6f);
    EXPECT_FALSE(attack.inAnimation);
    EXPECT_TRUE(a.hostHits.empty());
    // The spent mark outlives the swing, and the trigger object is switched off again so that it
    // touches nothing between swings.
    EXPECT_TRUE(attack.pushAttack->oneTimeHit);
    EXPECT_FALSE(attack.pushAttack->gameObject().activeSelf());
}

TEST(Melee, AHeldItemDespawnedMidSwingIsSkipped) {
    Arena a;
    engine::App& peer = a.w.peer(1);
    AttackHandler& attack = *a.attacker().attackHandler;
    In(peer, [&] {
        engine::GameObject& item = peer.CreateGameObject("Bomb");
        Item& held = item.AddComponent<Item>();
        engine::GameObject& blade = peer.CreateGameObject("Item Trigger", &item.transform());
        // Switched off before the trigger is added, so it cannot touch anything until a swing
        // turns it on.
        blade.SetActive(false);
        held.attackTrigger = engine::Ref<AttackTrigger>(blade.AddComponent<AttackTrigger>());
        // The attack looks up the held item by player id on the attacker's own peer, so the entry
        // has to be there before the press.
        PlayerDataHandler::Instance()->playerHoldingItems[a.w.id(1)] =
            engine::Ref<Item>(*item.GetComponent<Item>());
        attack.OnAttackPressed();
    });
    a.w.StepFor(0.06f);
    ASSERT_TRUE(attack.inAnimation);
    EXPECT_FALSE(attack.pushAttack->gameObject().activeSelf()) << "the item's trigger swings, not the hand";
    // Destroying the item takes its child, the trigger in mid-swing, with it. The swing's end must
    // cope with that and still clear both flags, since a press is ignored while inAnimation is
    // set.
    In(peer, [&] { peer.Destroy(*peer.Find("Bomb")); });
    a.w.StepFor(0.6f);
    EXPECT_FALSE(attack.inAnimation);
    EXPECT_FALSE(attack.controller->isAttacking);
}

TEST(Melee, TapsOnTheLookAreaSwingAndEndWithTheCharacter) {
    PlayerWorld w(0);
    TouchField* field = &w.AddLookArea(0);
    // Set before the character is spawned and enabled, so that the look area's taps are already in
    // use when it starts up.
    w.host().application().platform = engine::RuntimePlatform::Android;
    PlayerManager* player = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    // One listener means one swing for each tap; a second would point to a double subscription.
    EXPECT_EQ(field->onClicked.Count(), 1u);
    In(w.host(), [&] { field->onClicked.Raise(); });
    EXPECT_TRUE(player->attackHandler->inAnimation);

    // The character goes mid-scene (a qualified racer); later taps reach nothing of it.
    In(w.host(), [&] { player->GetNetworkObject()->Despawn(true); });
    w.StepFor(0.1f);
    EXPECT_EQ(field->onClicked.Count(), 0u);
    // With no listener left this must simply do nothing. A leftover one would call into the
    // destroyed character.
    In(w.host(), [&] { field->onClicked.Raise(); });
}

TEST(Melee, ImpactMovesWhileFastAndIgnoresNonFiniteInput) {
    PlayerWorld w(0);
    PlayerManager* player = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    w.StepFor(0.2f);
    ImpactReceiver& impact = *player->GetComponent<ImpactReceiver>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN direction, one NaN force, one infinite force, and a zero direction, which cannot be
    // given unit length. Each must leave the impact exactly at zero.
    In(w.host(), [&] {
        impact.AddImpact({nan, 0, 0}, 10);
        impact.AddImpact({1, 0, 0}, nan);
        impact.AddImpact({1, 0, 0}, std::numeric_limits<float>::infinity());
        impact.AddImpact({0, 0, 0}, 10);
    });
    EXPECT_EQ(impact.impact, Vector3::zero());

    // The direction's length does not count: {2, 0, 0} is reduced to unit length, so the speed is
    // 0.45 / 3 = 0.15.
    In(w.host(), [&] { impact.AddImpact({2, 0, 0}, 0.45f); });  // 0.15 m/s: too slow to move
    const float x = player->transform().position().x;
    w.StepFor(0.2f);
    EXPECT_FLOAT_EQ(player->transform().position().x, x);
    // The push fades even while it is too slow to move the character, but has not reached zero
    // yet.
    EXPECT_LT(impact.impact.x, 0.15f);
    EXPECT_GT(impact.impact.x, 0);

    In(w.host(), [&] { impact.AddImpact({1, 0, 0}, 10); });
    w.StepFor(1.0f);
    // A speed of 3.33 m/s fading at a rate of 5 per second covers 3.33 / 5 = 0.67 m in total. The
    // tolerance allows for the remainder of the earlier push and for the slow tail that no longer
    // moves.
    EXPECT_NEAR(player->transform().position().x - x, 0.67f, 0.15f);  // about 3.3 / 5 metres
}

TEST(Melee, AHazardKnocksBackOncePerContact) {
    PlayerWorld w(0);
    engine::GameObject& hazard = w.Box(0, "Spinner", {0, 1, 0}, {1, 2, 1});
    In(w.host(), [&] {
        // Built switched off, as a scene builds it, so that the knock-out listens once it is linked.
        hazard.SetActive(false);
        hazard.SetLayer(content::kHazardLayer);
        hazard.GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
        auto& contact = hazard.AddComponent<OnCollision>();
        hazard.AddComponent<KnockoutOnCollision>().onCollision = engine::Ref<OnCollision>(contact);
        hazard.SetActive(true);
    });
    PlayerManager* player = w.Spawn(0, {6, 0.1f, 0});
    w.Enable(0);
    int hits = 0;
    player->attackHandler->onPlayerHit.Add([&] { ++hits; });
    ImpactReceiver& impact = *player->GetComponent<ImpactReceiver>();
    CollisionDetector& detector = *player->GetComponent<CollisionDetector>();

    // The hazard's side is at x 0.5, so the capsule's centre is 0.4 m from it and the capsule
    // overlaps the trigger.
    In(w.host(), [&] { player->transform().SetPosition({0.9f, 0.1f, 0}); });
    w.Step();
    EXPECT_EQ(hits, 1);
    // 50 / 3 is about 16.7, and a tenth of it is gone after the frame, leaving 15.
    EXPECT_NEAR(impact.impact.magnitude(), 50.0f / 3 * 0.9f, 0.5f);  // after one frame's decay
    EXPECT_GT(impact.impact.x, 0) << "away from the hazard";

    // Held against it: still one contact. Kept away, then touching again: a second knock-back.
    impact.impact = Vector3::zero();
    // The character is put back each frame so that nothing can carry it out of the trigger, which
    // would end the contact.
    for (int i = 0; i < 10; ++i) {
        In(w.host(), [&] { player->transform().SetPosition({0.9f, 0.1f, 0}); });
        w.Step();
    }
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(detector.collidersHit.size(), 1u);
    // Moving away must empty the detector's list, since a collider still listed does not count as
    // a new contact.
    In(w.host(), [&] { player->transform().SetPosition({6, 0.1f, 0}); });
    w.StepFor(0.1f);
    EXPECT_TRUE(detector.collidersHit.empty());
    In(w.host(), [&] { player->transform().SetPosition({0.9f, 0.1f, 0}); });
    w.StepFor(0.1f);
    EXPECT_EQ(hits, 2);

    // A switched-off knock-out stops listening.
    hazard.GetComponent<KnockoutOnCollision>()->SetEnabled(false);
    // Leaving first makes the return a new contact, so an unchanged count of 2 shows that the
    // knock-out no longer listens and not that the old contact went on.
    In(w.host(), [&] { player->transform().SetPosition({6, 0.1f, 0}); });
    w.StepFor(0.1f);
    In(w.host(), [&] { player->transform().SetPosition({0.9f, 0.1f, 0}); });
    w.StepFor(0.1f);
    EXPECT_EQ(hits, 2);
}

}  // namespace
