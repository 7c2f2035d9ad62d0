// Held items on every peer: attaching to the holder, passing on, despawning; the bomb's countdown
// and explosion.
#include <gtest/gtest.h>

#include "content/minigames/items/ItemTemplates.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/minigames/HeldItems.h"
#include "game/minigames/items/Bomb.h"
#include "game/minigames/items/TempHoldTester.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MiniGameWorld;
namespace items = content::minigames;

// Peer p's copy of the item the host spawned (found by its network id).
Item* CopyOn(MiniGameWorld& w, size_t p, Item* onHost) {
    // Each peer has its own object for the item in its own App, so host and client pointers can't
    // be compared; the network id is what the copies share.
    const auto networkId = onHost->GetNetworkObject()->NetworkObjectId();
    return In(w.peer(p), [&]() -> Item* {
        std::vector<Item*> found;
        w.peer(p).FindObjectsOfType<Item>(found);
        for (Item* item : found)
            if (item->GetNetworkObject()->NetworkObjectId() == networkId) return item;
        // Null tells the caller that peer p has no such item, either because the spawn has not
        // reached it or because the item has been despawned.
        return nullptr;
    });
}

// Reads the animator of the copy passed in, so the tests check a peer's animation state apart from
// what its roster says is held.
bool Holding(PlayerManager* player) {
    return player->myAnimator->GetBool("IsHoldingItem");
}

TEST(HeldItem, FollowsItsHolderOnEveryPeerAndPassesOn) {
    std::vector<std::vector<Item*>> seen(3);  // each peer's local held-item changes; outlives the peers
    MiniGameWorld w(2);
    const uint64_t a = w.id(1), b = w.id(2);
    for (size_t p = 0; p < w.size(); ++p)
        In(w.peer(p), [&, p] {
            // Subscribed before the bomb is spawned so that the first change is recorded too. The
            // inner lambda takes p by value because it runs long after this loop has ended.
            MiniGameWorld::Roster(w.peer(p)).onLocalPlayerHoldingItemChanged.Add(
                [&, p](Item* item) { seen[p].push_back(item); });
        });
    Item* bomb = In(w.host(), [&] { return HeldItems::SpawnItem(items::kBombTemplate, a); });
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->GetNetworkObject()->OwnerClientId(), a);
    // The owner is already set on the host without a step; the clients need some frames to receive
    // the spawn and attach their copies.
    w.StepFor(0.2f);
    for (size_t p = 0; p < w.size(); ++p) {
        Item* copy = CopyOn(w, p, bomb);
        ASSERT_NE(copy, nullptr) << p;
        EXPECT_EQ(w.Held(p, 1), copy) << p;
        EXPECT_TRUE(Holding(w.Character(p, 1))) << p;
        EXPECT_TRUE(w.Character(p, 1)->outline->enabled()) << p;
        EXPECT_NEAR(
            engine::Vector3::Distance(copy->transform().position(), w.Character(p, 1)->pickPoint->position()),
            0, 1e-4f);
    }
    // The event concerns a peer's own player only: peer 1 holds the bomb and hears of it once,
    // while peer 2 hears nothing although its roster shows the same holder.
    EXPECT_EQ(seen[1].size(), 1u);
    EXPECT_TRUE(seen[2].empty());

    In(w.host(), [&] { bomb->SetHolder(b); });
    EXPECT_EQ(bomb->GetNetworkObject()->OwnerClientId(), b);
    // The new holder is moved on its own peer, from its spawn point (4, 0.1, 0) to (5, 0.1, 5). A
    // bomb left at the handover spot would be about 5 units away and fail the distance check
    // below.
    In(w.peer(2), [&] { w.Character(2, 2)->transform().SetPosition({5, 0.1f, 5}); });
    w.StepFor(0.3f);
    for (size_t p = 0; p < w.size(); ++p) {
        Item* copy = CopyOn(w, p, bomb);
        EXPECT_EQ(w.Held(p, 1), nullptr) << p;
        EXPECT_EQ(w.Held(p, 2), copy) << p;
        EXPECT_FALSE(Holding(w.Character(p, 1))) << p;
        EXPECT_FALSE(w.Character(p, 1)->outline->enabled()) << p;
        EXPECT_TRUE(Holding(w.Character(p, 2))) << p;
        EXPECT_TRUE(w.Character(p, 2)->outline->enabled()) << p;
        EXPECT_NEAR(
            engine::Vector3::Distance(copy->transform().position(), w.Character(p, 2)->pickPoint->position()),
            0, 1e-4f);
    }
    // Peer 1 has now seen two changes, the bomb and then null. The count is asserted first because
    // the next line indexes the second entry.
    ASSERT_EQ(seen[1].size(), 2u);
    EXPECT_EQ(seen[1][1], nullptr) << "the old holder's peer sees its item go";
    ASSERT_EQ(seen[2].size(), 1u);
    EXPECT_NE(seen[2][0], nullptr);
    // Ownership must have reached the new holder's peer as well, not just the host's record of it.
    EXPECT_TRUE(In(w.peer(2), [&] { return CopyOn(w, 2, bomb)->IsOwner(); }));
}

TEST(HeldItem, DespawningClearsTheHolderOnceAndTwiceIsHarmless) {
    MiniGameWorld w(1);
    Item* sword = In(w.host(), [&] { return HeldItems::SpawnItem(items::kSwordTemplate, w.id(1)); });
    w.StepFor(0.2f);
    // A team outline of the holder's, not the sword's (swords outline nobody).
    for (size_t p = 0; p < w.size(); ++p)
        In(w.peer(p), [&] { w.Character(p, 1)->EnableOutline(engine::Color(0, 0, 1, 1)); });
    // Makes sure the client did show the sword as held; otherwise the checks after the despawn
    // would pass without anything having been cleared.
    ASSERT_TRUE(Holding(w.Character(1, 1)));
    In(w.host(), [&] {
        // The three calls run in one go with no step between them, so the second meets the state
        // the first left on the host, before any network traffic.
        HeldItems::DespawnItem(sword);
        HeldItems::DespawnHeldItem(MiniGameWorld::Roster(w.host()), w.id(1));  // already gone: nothing
        HeldItems::DespawnItem(nullptr);
    });
    w.StepFor(0.2f);
    for (size_t p = 0; p < w.size(); ++p) {
        EXPECT_EQ(w.Held(p, 1), nullptr) << p;
        EXPECT_FALSE(Holding(w.Character(p, 1))) << p;
        // The holder's outline goes off with the item even though the sword did not turn it on.
        EXPECT_FALSE(w.Character(p, 1)->outline->enabled()) << p;
        EXPECT_EQ(In(w.peer(p), [&] { return w.peer(p).FindObjectOfType<Item>(); }), nullptr) << p;
    }
}

TEST(HeldItem, AHitPassesNothingToADeadVictim) {
    MiniGameWorld w(2);
    Item* stick = In(w.host(), [&] { return HeldItems::SpawnItem(items::kTagStickTemplate, w.id(1)); });
    w.StepFor(0.2f);
    // The kill and the hit share one host call, so the victim must count as dead at once, without
    // a frame in between.
    In(w.host(), [&] {
        NetworkGameManager::Instance()->KillPlayer(w.id(2));
        NetworkGameManager::Instance()->OnHittedPlayer(w.id(1), w.id(2));
    });
    EXPECT_EQ(stick->holderID, w.id(1));
    // A character already dead on the host, its record not yet marked.
    In(w.host(), [&] {
        // Only the character's flag is set here, while the roster still counts the player as
        // alive, so this flag alone has to stop the handover. It is reset afterwards because the
        // last hit needs the same player alive.
        w.Character(0, 0)->isDead = true;
        NetworkGameManager::Instance()->OnHittedPlayer(w.id(1), w.id(0));
        w.Character(0, 0)->isDead = false;
    });
    EXPECT_EQ(stick->holderID, w.id(1));
    In(w.host(), [&] { NetworkGameManager::Instance()->OnHittedPlayer(w.id(1), w.id(0)); });
    EXPECT_EQ(stick->holderID, w.id(0)) << "a living victim holding nothing takes it";
}

// Peer p's copy of the host's bomb, or null once it is gone there.
Bomb* BombOn(MiniGameWorld& w, size_t p) {
    // Searches by type alone, so it relies on there being at most one bomb in the world.
    return In(w.peer(p), [&] { return w.peer(p).FindObjectOfType<Bomb>(); });
}

TEST(Bomb, BlowsUpOnEveryPeerAfterItsTimeAndEliminatesItsHolder) {
    // The start is stamped in whole seconds of server time, so a bomb blows up when less than one
    // second is left: between blast time - 2 and blast time - 1 seconds after its spawn.
    struct Case {
        int32_t blastTime;
        float quietFor;    // seconds after the spawn without an explosion
        float explodesBy;  // seconds after the spawn
    };
    // With a blast time of 4 the blast falls 2 to 3 seconds after the spawn, checked with a margin
    // of 0.1 at both ends. For 1 and 0 that window is already over at the spawn, so there is no
    // quiet phase to check.
    for (const Case& c : {Case{1, 0, 0.1f}, Case{0, 0, 0.1f}, Case{4, 1.9f, 3.1f}}) {
        MiniGameWorld w(2);
        const uint64_t holder = w.id(1);
        In(w.host(), [&] {
            Item* item = HeldItems::CreateItem(items::kBombTemplate);
            // The timer is set between creating and giving the bomb, so that it is in place before
            // the countdown starts.
            item->GetComponent<Bomb>()->bombTimer = c.blastTime;
            ASSERT_TRUE(HeldItems::GiveItem(*item, holder));
        });
        if (c.quietFor > 0) {
            w.StepFor(c.quietFor);
            for (size_t p = 0; p < w.size(); ++p) EXPECT_FALSE(BombOn(w, p)->isNaturalBlast) << c.blastTime;
        }
        // Steps only the remainder, 3.1 - 1.9 = 1.2 seconds in the long case, as both bounds count
        // from the spawn.
        w.StepFor(c.explodesBy - c.quietFor);
        for (size_t p = 0; p < w.size(); ++p) {
            Bomb* bomb = BombOn(w, p);
            // The bomb object outlives its blast: it is hidden but stays until its effects are
            // over, and the particles must have played once, not once per frame.
            ASSERT_NE(bomb, nullptr) << p;
            EXPECT_TRUE(bomb->isNaturalBlast) << c.blastTime << " on " << p;
            EXPECT_FALSE(bomb->GetComponent<engine::MeshRenderer>()->enabled()) << p;
            EXPECT_EQ(bomb->explosionParticle->playCount(), 1) << p;
        }
        EXPECT_TRUE(MiniGameWorld::Roster(w.host()).GetPlayerData(holder).isEliminated) << c.blastTime;
        w.StepFor(1.7f);  // the explosion sound is the longer effect
        for (size_t p = 0; p < w.size(); ++p)
            EXPECT_EQ(BombOn(w, p), nullptr) << "despawned after the effect, " << p;
    }
}

TEST(Bomb, AHolderWithoutARecordIsNotEliminatedAndTheBombStillGoes) {
    MiniGameWorld w(2);
    constexpr uint64_t kGone = 99;  // no such player (any more)
    In(w.host(), [&] {
        Item* item = HeldItems::CreateItem(items::kBombTemplate);
        item->GetComponent<Bomb>()->bombTimer = 1;
        // The holder is set before the spawn, and both are done by hand here instead of through
        // GiveItem.
        item->SetHolder(kGone);
        ASSERT_EQ(item->GetNetworkObject()->Spawn(true), net::SpawnResult::Ok);
    });
    w.StepFor(0.1f);
    for (size_t p = 0; p < w.size(); ++p) EXPECT_TRUE(BombOn(w, p)->isNaturalBlast) << p;
    // All three players are still in: the blast found no record for its holder and eliminated
    // nobody else.
    EXPECT_EQ(MiniGameWorld::Roster(w.host()).GetAlivePlayerCount(), 3);
    w.StepFor(1.7f);
    for (size_t p = 0; p < w.size(); ++p) EXPECT_EQ(BombOn(w, p), nullptr) << p;
}

TEST(TempHoldTester, EachPressTakesBackTheLastItemAndCyclesThroughTheKinds) {
    MiniGameWorld w(1);
    TempHoldTester* tester = In(w.host(), [&] {
        TempHoldTester& t = w.host().CreateGameObject("Hold Tester").AddComponent<TempHoldTester>();
        t.bombPrefab = items::kBombTemplate;
        t.swordPrefab = items::kSwordTemplate;
        t.tagStickPrefab = items::kTagStickTemplate;
        return &t;
    });
    using Kind = Item::ItemType;
    // The fourth press leaves the hands empty and the fifth starts over with the bomb.
    for (Kind expected : {Kind::BOMB, Kind::SWORD, Kind::TAG_STICK, Kind::NONE, Kind::BOMB}) {
        In(w.host(), [&] { tester->OnPress(); });
        w.StepFor(0.2f);
        Item* held = w.Held(1, 0);
        EXPECT_EQ(held ? held->itemType : Kind::NONE, expected) << "on the client";
        std::vector<Item*> all;
        In(w.host(), [&] { w.host().FindObjectsOfType<Item>(all); });
        // Counts the items in the host's whole world, so a press that handed out the next item
        // without despawning the last would give 2.
        EXPECT_EQ(all.size(), expected == Kind::NONE ? 0u : 1u);
    }
    EXPECT_FALSE(BombOn(w, 0)->isNaturalBlast);
    In(w.peer(1), [&] {
        TempHoldTester& t = w.peer(1).CreateGameObject("Hold Tester").AddComponent<TempHoldTester>();
        t.swordPrefab = items::kSwordTemplate;
        t.OnPress();  // a client hands out nothing
    });
    // The client still has the bomb from the host's fifth press, so its own press neither replaced
    // it nor took it away.
    EXPECT_EQ(In(w.peer(1), [&] { return w.peer(1).FindObjectOfType<Item>()->itemType; }), Kind::BOMB);
}

}  // namespace
