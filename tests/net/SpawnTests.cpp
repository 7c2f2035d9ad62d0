/*
 * Checks how networked objects appear, change owner and vanish across a host and three clients
 * that share the Arena scene. Each test acts on one peer inside In(), steps a few frames so the
 * messages arrive, then looks the object up by its network id on the other peers. Callbacks are
 * judged by the text lines each peer's trace collected, so the number of lines matters as much as
 * their content. Ids are copied out while an object is spawned, because the later checks run after
 * it may be gone.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/SpawnManager.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

using Lines = std::vector<std::string>;

// Lines of peer i that mention `what`.
Lines Seen(NetWorld& world, size_t i, const std::string& what) {
    // Matches anywhere in the line, so "spawn player" also finds "despawn player". Counting spawns
    // this way works only while nothing has been despawned.
    Lines out;
    for (const auto& l : TraceOf(world.app(i)).lines)
        if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
}

}  // namespace

TEST(SpawnTests, PlacedObjectsMatchAcrossPeersAndTemplatesAreRecreatedWithTheirState) {
    ArenaWorld w;
    net::NetworkObject* hostBoard = Find<net::NetworkObject>(w.world, 0, "Board");
    net::ObjectId playerId = 0;
    w.world.In(0, [&] {
        engine::GameObject& object =
            w.world.host().Instantiate("Player", {1, 2, 3}, engine::Quaternion::Euler(0, 90, 0));
        object.transform().SetLocalScale({2, 2, 2});
        auto* player = object.GetComponent<TestPlayer>();
        player->score.SetValue(5);  // before the spawn: travels with it, no change notice
        player->items.Add(7);
        // A failed ASSERT leaves only this lambda, not the test; playerId would then stay 0. The
        // id is read after the spawn because the spawn assigns it.
        ASSERT_EQ(object.GetComponent<net::NetworkObject>()->SpawnAsPlayerObject(2), net::SpawnResult::Ok);
        playerId = player->NetworkObjectId();
        // The spawn callbacks ran inside the call.
        EXPECT_EQ(TraceOf(w.world.host()).lines.back(),
                  "spawn player" + std::to_string(playerId) + " owner=2 score=5 items=1");
    });
    w.world.StepFrames(2);
    for (size_t i = 1; i < w.world.size(); ++i) {
        net::NetworkObject* board = Find<net::NetworkObject>(w.world, i, "Board");
        // The Board was placed in the scene on each peer, so equal ids and hashes show that the
        // host's object was matched to the local one.
        EXPECT_EQ(board->NetworkObjectId(), hostBoard->NetworkObjectId());
        EXPECT_EQ(board->GlobalObjectIdHash(), hostBoard->GlobalObjectIdHash());
        TestPlayer* copy = ById<TestPlayer>(w.world, i, playerId);
        ASSERT_NE(copy, nullptr) << "peer " << i;
        // Exactly one line, and it already shows score=5 and items=1: the state is in place before
        // the client's spawn callback runs.
        EXPECT_EQ(Seen(w.world, i, "spawn player"),
                  (Lines{"spawn player" + std::to_string(playerId) + " owner=2 score=5 items=1"}));
        EXPECT_EQ(copy->OwnerClientId(), 2u);
        EXPECT_EQ(copy->IsOwner(), i == 2);
        EXPECT_EQ(copy->IsLocalPlayer(), i == 2);
        const engine::Transform& t = copy->transform();
        EXPECT_NEAR(t.position().y, 2, 1e-5);
        // The angle is worked back from a stored rotation, hence a looser tolerance than for
        // position and scale.
        EXPECT_NEAR(t.eulerAngles().y, 90, 1e-3);
        EXPECT_NEAR(t.localScale().x, 2, 1e-5);
    }
    EXPECT_EQ(w.world.manager(0).GetPlayerObject(2), ById<net::NetworkObject>(w.world, 0, playerId));
}

TEST(SpawnTests, SpawnsThatCannotHappenSayWhy) {
    ArenaWorld w;
    engine::LogCapture capture(w.world.host().log());
    w.world.In(0, [&] {
        engine::GameObject& object = w.world.host().Instantiate("Player");
        auto* no = object.GetComponent<net::NetworkObject>();
        // The order matters. The refused owner leaves the object unspawned, so the next Spawn
        // succeeds, and only then can a third attempt report AlreadySpawned.
        EXPECT_EQ(no->SpawnWithOwnership(99), net::SpawnResult::UnknownClient);
        EXPECT_EQ(no->Spawn(), net::SpawnResult::Ok);
        EXPECT_EQ(no->Spawn(), net::SpawnResult::AlreadySpawned);
        // This object is built by hand and not from a template, and it is refused for that even on
        // the host.
        engine::GameObject& loose = w.world.host().CreateGameObject("Loose");
        EXPECT_EQ(loose.AddComponent<net::NetworkObject>().Spawn(), net::SpawnResult::NotSpawnable);
    });
    EXPECT_TRUE(capture.Contains("client 99 is not connected"));
    w.world.In(1, [&] {
        // A client may instantiate the template locally; it is the spawn that is reserved for the
        // server.
        engine::GameObject& object = w.world.app(1).Instantiate("Player");
        EXPECT_EQ(object.GetComponent<net::NetworkObject>()->Spawn(), net::SpawnResult::NotServer);
    });
}

TEST(SpawnTests, DespawnReachesEveryPeerAndIsSafeToRepeat) {
    ArenaWorld w;
    TestPlayer* p = SpawnPlayer(w.world, 1, "P1");
    const net::ObjectId id = p->NetworkObjectId();
    w.world.StepFrames(2);
    // Both calls run in the same In block with no frame stepped between them, so `p` is still used
    // after the first despawn.
    w.world.In(0, [&] {
        p->GetNetworkObject()->Despawn();
        p->GetNetworkObject()->Despawn();
    });
    w.world.StepFrames(2);
    for (size_t i = 0; i < w.world.size(); ++i) {
        EXPECT_EQ(ById<TestPlayer>(w.world, i, id), nullptr);
        // One line per peer although Despawn was called twice: the repeat neither sends nor
        // notifies again.
        EXPECT_EQ(Seen(w.world, i, "despawn player"), (Lines{"despawn player" + std::to_string(id)}))
            << "peer " << i;
    }
    EXPECT_EQ(Find<TestPlayer>(w.world, 1, "Player"), nullptr);  // the client's copy was destroyed

    // Despawning a placed object without destroying it keeps it on every peer, unspawned.
    w.world.In(0, [&] { Find<net::NetworkObject>(w.world, 0, "Board")->Despawn(false); });
    w.world.StepFrames(2);
    for (size_t i = 0; i < w.world.size(); ++i) {
        net::NetworkObject* board = Find<net::NetworkObject>(w.world, i, "Board");
        ASSERT_NE(board, nullptr);
        EXPECT_FALSE(board->IsSpawned());
    }
}

TEST(SpawnTests, DestroyingASpawnedObjectOnTheHostDespawnsItEverywhere) {
    ArenaWorld w;
    TestPlayer* p = SpawnPlayer(w.world, 1, "P1");
    const net::ObjectId id = p->NetworkObjectId();
    w.world.StepFrames(2);
    // Despawn is never called here; destroying the game object has to trigger it.
    w.world.In(0, [&] { w.world.host().Destroy(p->gameObject()); });
    w.world.StepFrames(3);
    for (size_t i = 0; i < w.world.size(); ++i) EXPECT_EQ(ById<TestPlayer>(w.world, i, id), nullptr) << i;
}

TEST(SpawnTests, OwnershipChangesNotifyThePeersConcerned) {
    ArenaWorld w;
    TestPlayer* p = SpawnPlayer(w.world, 2, "P2");
    // Builds the name as the trace lines spell it, such as "player5" for id 5, so the comparisons
    // also prove which object was meant.
    const std::string name = "player" + std::to_string(p->NetworkObjectId());
    w.world.StepFrames(2);
    w.world.In(0, [&] { EXPECT_TRUE(p->GetNetworkObject()->ChangeOwnership(3)); });
    w.world.StepFrames(2);
    EXPECT_EQ(Seen(w.world, 2, "lost"), (Lines{"lost " + name}));
    EXPECT_EQ(Seen(w.world, 3, "gained"), (Lines{"gained " + name}));
    // Bystanders hear nothing: the host is checked for a gain and client 1 for a loss. The clipped
    // words match whatever the case of the first letter.
    EXPECT_TRUE(Seen(w.world, 0, "ained").empty());
    EXPECT_TRUE(Seen(w.world, 1, "ost").empty());
    EXPECT_TRUE(ById<TestPlayer>(w.world, 3, p->NetworkObjectId())->IsOwner());

    w.world.In(0, [&] { p->GetNetworkObject()->RemoveOwnership(); });
    // Checked before any frame is stepped: ownership returns to the host at once and it is
    // notified inside the call. Client 3 learns of its loss only after the frames below.
    EXPECT_EQ(Seen(w.world, 0, "gained"), (Lines{"gained " + name}));
    w.world.StepFrames(2);
    EXPECT_EQ(Seen(w.world, 3, "lost"), (Lines{"lost " + name}));
    // In() passes on the lambda's result. No client 77 is connected, so the change is refused.
    EXPECT_FALSE(w.world.In(0, [&] { return p->GetNetworkObject()->ChangeOwnership(77); }));
}

TEST(SpawnTests, AClientsObjectsGoWhenItLeavesUnlessKept) {
    ArenaWorld w;
    TestPlayer* dropped = SpawnPlayer(w.world, 1, "Dropped");
    net::ObjectId keptId = 0;
    w.world.In(0, [&] {
        engine::GameObject& object = w.world.host().Instantiate("Player");
        auto* no = object.GetComponent<net::NetworkObject>();
        // Set before the spawn. The other object keeps the default, so the two differ in this flag
        // alone.
        no->DontDestroyWithOwner = true;
        ASSERT_EQ(no->SpawnWithOwnership(1), net::SpawnResult::Ok);
        keptId = no->NetworkObjectId();
    });
    const net::ObjectId droppedId = dropped->NetworkObjectId();
    w.world.StepFrames(2);
    w.world.In(1, [&] { w.world.manager(1).Shutdown(); });
    // Four ids drop to three once the host has noticed the departure. The extra frames after it
    // carry the results to clients 2 and 3.
    ASSERT_TRUE(w.world.StepUntil([&] { return w.world.manager(0).ConnectedClientsIds().size() == 3; }));
    w.world.StepFrames(2);
    for (size_t i : {0, 2, 3}) {
        EXPECT_EQ(ById<TestPlayer>(w.world, i, droppedId), nullptr) << "peer " << i;
        TestPlayer* kept = ById<TestPlayer>(w.world, i, keptId);
        ASSERT_NE(kept, nullptr) << "peer " << i;
        // An object that outlives its owner is not left ownerless; it passes to the server.
        EXPECT_EQ(kept->OwnerClientId(), net::ServerClientId);
    }
    // The client that left despawned everything it had.
    EXPECT_EQ(w.world.manager(1).Spawning().spawnedCount(), 0u);
}
