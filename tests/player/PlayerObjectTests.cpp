// The player object's roles on each peer, its roster registration, the spawn position, freezing and
// freeing the own player, the teleport, and the spawn search's capsule taken from the template.
#include <gtest/gtest.h>

#include "content/player/PlayerContent.h"
#include "engine/SceneManager.h"
#include "engine/physics/CharacterController.h"
#include "engine/platform/Cursor.h"
#include "engine/ui/Text.h"
#include "game/match/RewardsManager.h"
#include "game/player/CollisionDetector.h"
#include "game/player/ImpactReceiver.h"
#include "tests/player/PlayerWorld.h"

namespace {

using engine::Vector3;
using playertest::In;
using playertest::MatchWorld;
using playertest::PlayerWorld;

// Character(p, i) is peer p's copy of peer i's character, so p == i picks out the owned copy. The
// nested loops visit all four pairs of two peers and two characters, and `where` names the pair in
// a failure message.
TEST(PlayerObject, TheOwnedCopyIsLocalAndEveryOtherCopyIsRemoteWithItsActivityOff) {
    PlayerWorld w(1);
    w.Spawn(0, {-3, 0.1f, 0});
    w.Spawn(1, {3, 0.1f, 0});
    for (size_t p = 0; p < 2; ++p) {
        for (size_t i = 0; i < 2; ++i) {
            PlayerManager& copy = *w.Character(p, i);
            const bool own = p == i;
            const std::string where = w.peer(p).name() + "'s copy of " + w.peer(i).name();
            EXPECT_EQ(copy.isLocal, own) << where;
            EXPECT_EQ(copy.tag(), own ? "Player" : "Other Player") << where;
            // Local() is looked up inside peer p's scope, since each peer has its own. For a
            // remote copy this checks that the peer's local player is not that copy.
            EXPECT_EQ(In(w.peer(p), [] { return PlayerManager::Local().Get(); }) == &copy, own) << where;
            EXPECT_EQ(copy.controller->enabled(), own) << where;
            EXPECT_EQ(copy.attackHandler->enabled(), own) << where;
            EXPECT_EQ(copy.healthManager->enabled(), own) << where;
            EXPECT_EQ(copy.GetComponent<ImpactReceiver>()->enabled(), own) << where;
            EXPECT_EQ(copy.GetComponent<CollisionDetector>()->enabled(), own) << where;
            // Unlike `controller`, the character controller stays on for remote copies as well, so
            // a test for ownership must not rely on it.
            EXPECT_TRUE(copy.characterController->enabled()) << where;
            EXPECT_EQ(copy.gameObject().name(), w.peer(i).name()) << where;  // the roster's name
        }
    }
    // The own character stays frozen until it is handed control.
    PlayerManager& own = *w.Character(1, 1);
    // Being local is not enough to act: the force flag and the head stop hold until
    // EnableLocalPlayer, while controllerMovementEnabled is already true by then.
    EXPECT_TRUE(own.forceStopActivity);
    EXPECT_TRUE(own.controller->stopHeadController);
    EXPECT_TRUE(own.controllerMovementEnabled);
    w.Enable(1);
    EXPECT_FALSE(own.forceStopActivity);
    EXPECT_FALSE(own.controller->stopActivity);
    EXPECT_TRUE(own.fpvCamera->enabled());
    EXPECT_FALSE(own.playerCanvas->activeSelf());
}

// The winner stage gives the figure the "Player" tag but leaves Local() null. Code that needs the
// controllable player therefore can't go by the tag alone.
TEST(PlayerObject, OnTheWinnerStageNoCopyBecomesLocal) {
    PlayerWorld w(0);
    In(w.host(), [&] { NetworkGameManager::Instance()->LoadScene(Utils::WINNING_SCENE); });
    // The scene change takes frames. Spawning before it is complete would put the figure in the
    // old scene and test the wrong setup.
    ASSERT_TRUE(w.StepUntil([&] { return MatchWorld::Scene(w.host()) == Utils::WINNING_SCENE; }));
    w.StepFor(0.1f);
    PlayerManager* figure = w.Spawn(0, {0, 0.1f, 0});
    ASSERT_NE(figure, nullptr);
    EXPECT_TRUE(figure->setupForWin);
    EXPECT_EQ(figure->tag(), "Player");
    EXPECT_EQ(In(w.host(), [] { return PlayerManager::Local().Get(); }), nullptr);
    EXPECT_FALSE(figure->healthManager->enabled());
    EXPECT_FALSE(figure->attackHandler->enabled());
    EXPECT_TRUE(figure->forceStopActivity);
}

// Registration and naming are separate steps: the roster must know the character's object at once,
// while its name may follow when the player's record comes in.
TEST(PlayerObject, ACharacterWhoseRecordHasNotArrivedIsRegisteredAndNamedLater) {
    PlayerWorld w(1);
    // Client 1 has not yet got the host's record when the host's character reaches it.
    PlayerDataHandler* roster = MatchWorld::Roster(w.peer(1));
    // Copied by value before the erase, because the same record is needed later as the event's
    // argument.
    const PlayerData hostRecord = roster->GetPlayerData(0);
    roster->playerDataDict.erase(0);
    PlayerManager* copy = w.Spawn(0, {0, 0.1f, 0});
    // Spawn returns the owner's copy, here the host's. The one under test is client 1's copy of
    // that character, so the pointer is replaced.
    copy = w.Character(1, 0);
    ASSERT_NE(copy, nullptr) << "registered without its record";
    EXPECT_NE(copy->gameObject().name(), "host");
    // Only the event is raised; the test does not put the record back into the dictionary itself.
    // The name and the label must both change in answer to it.
    In(w.peer(1), [&] { roster->onPlayerDataAdded.Raise(hostRecord); });
    EXPECT_EQ(copy->gameObject().name(), "host");
    EXPECT_EQ(copy->playerNameText->text, "host");
}

TEST(PlayerObject, AnUnreceivedSpawnPositionNeverSendsTheCharacterToTheOrigin) {
    PlayerWorld w(1);
    // The host spawns client 1's character at (4, 3, 4) without sending it the spawn position.
    In(w.host(), [&] {
        // Spawned by hand instead of through Spawn, whose SpawnClient call would also give the
        // owner its position. The owner is left with just the place where the object was
        // instantiated.
        engine::GameObject& object = w.host().Instantiate(content::kPlayerTemplate, {4, 3, 4});
        (void)object.GetComponent<net::NetworkObject>()->SpawnAsPlayerObject(w.id(1), true);
    });
    ASSERT_TRUE(w.StepUntil([&] { return w.Character(1, 1) != nullptr; }));
    PlayerManager& own = *w.Character(1, 1);
    EXPECT_FALSE(own.spawnPosReceived());
    w.StepFor(1.0f);
    // Taken a second after spawning, so a late move to the origin would show as x and z near 0
    // instead of 4. Height is checked apart, because the character starts at 3 and falls.
    const Vector3 p = own.transform().position();
    EXPECT_NEAR(p.x, 4, 0.05f);
    EXPECT_NEAR(p.z, 4, 0.05f);
    EXPECT_LT(p.y, 0.2f);  // fallen onto the ground below its spot

    // A received position places it.
    In(w.host(), [&] { w.Character(0, 1)->RecieveSpawnPosRpc({-4, 0.1f, -4}); });
    // The call is made on the host's copy, and these frames let it reach the owner's copy, which
    // is the one checked.
    w.StepFor(0.5f);
    EXPECT_TRUE(own.spawnPosReceived());
    EXPECT_NEAR(own.transform().position().x, -4, 0.05f);
}

// Each row gives the two arguments of StopActivity, the summary and force states, and the expected
// result. In "forced", the components start free and stay free although a stop is asked for, yet
// the cursor is unlocked: stopped = false, cursorLocked = false.
TEST(PlayerObject, StopActivityFreezesAndFreesUnlessBlockedOrForced) {
    struct Case {
        const char* name;
        bool isStopped, keepCursorDisabled, summaryShown, forced;
        bool stopped;  // the components' flag afterwards (starting from the opposite)
        bool cursorLocked;
    };
    const Case cases[] = {
        {"free", false, false, false, false, false, true},
        {"free while the session summary shows: nothing at all", false, false, true, false, true, false},
        {"stop", true, false, false, false, true, false},
        {"stop keeping the cursor", true, true, false, false, true, true},
        {"forced: only the cursor", true, false, false, true, false, false},
        {"forced free: only the cursor", false, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        PlayerWorld w(0);
        PlayerManager& own = *w.Spawn(0, {0, 0.1f, 0});
        // Control must be handed over first. Until then forceStopActivity is set, and the
        // preparing call below could not change the components' flags.
        w.Enable(0);
        engine::Cursor& cursor = w.host().cursor();
        // Start from the opposite state, the cursor locked only when freeing.
        In(w.host(), [&] { own.StopActivity(!c.isStopped, false); });
        // Set directly so that each result is visible: rows that stop begin with a locked cursor,
        // rows that free begin with an unlocked one.
        cursor.lockState = c.isStopped ? engine::CursorLockMode::Locked : engine::CursorLockMode::None;
        // Force and summary are set only after the preparing call, because either could keep that
        // call from reaching the opposite state.
        own.forceStopActivity = c.forced;
        In(w.host(), [] { return RewardsManager::Instance().Get(); })->isSessionScreenActive = c.summaryShown;
        In(w.host(), [&] { own.StopActivity(c.isStopped, c.keepCursorDisabled); });
        EXPECT_EQ(own.controller->stopActivity, c.stopped) << c.name;
        EXPECT_EQ(own.attackHandler->stopActivity, c.stopped) << c.name;
        EXPECT_EQ(own.fpvCamera->stopActivity, c.stopped) << c.name;
        EXPECT_EQ(cursor.lockState == engine::CursorLockMode::Locked, c.cursorLocked) << c.name;
    }
}

// The same closing event is raised twice. Before Enable it must leave the player stopped, since
// the force flag still holds; after Enable it must free the player.
TEST(PlayerObject, TheSessionSummaryFreezesTheOwnPlayerUntilItCloses) {
    PlayerWorld w(0);
    PlayerManager& own = *w.Spawn(0, {0, 0.1f, 0});
    RewardsManager& rewards = *In(w.host(), [] { return RewardsManager::Instance().Get(); });
    // Before control is handed over only the cursor changes.
    In(w.host(), [&] { rewards.onSesstionScreenClosed.Raise(); });
    EXPECT_TRUE(own.controller->stopActivity);
    w.Enable(0);
    In(w.host(), [&] { rewards.onSessionScreenActive.Raise(); });
    EXPECT_TRUE(own.controller->stopActivity);
    In(w.host(), [&] { rewards.onSesstionScreenClosed.Raise(); });
    EXPECT_FALSE(own.controller->stopActivity);
}

TEST(PlayerObject, TeleportSnapsEveryCopyAndPausesTheControllerBriefly) {
    PlayerWorld w(1);
    w.Spawn(0, {-3, 0.1f, 0});
    PlayerManager& own = *w.Spawn(1, {3, 0.1f, 0});
    w.Enable(1);
    // The owner teleports its own copy. The way from (3, 0.1, 0) to (0, 0.1, 8) is about 8.5
    // units, so the host's copy being within 0.05 after two frames means it jumped there and did
    // not glide.
    In(w.peer(1), [&] { own.TeleportPlayer({0, 0.1f, 8}, engine::Quaternion::Euler(0, 90, 0)); });
    // The flag is raised within the call itself, before any frame runs, and must be down again
    // after two frames and 0.12 s more.
    EXPECT_TRUE(own.controller->isTeleporting);
    w.Step();
    w.Step();
    EXPECT_LT(Vector3::Distance(w.Character(0, 1)->transform().position(), {0, 0.1f, 8}), 0.05f);
    w.StepFor(0.12f);
    EXPECT_FALSE(own.controller->isTeleporting);
}

// The capsule's numbers are read from whichever template the manager names, so the check is run
// with the standard one and with one of clearly different size.
TEST(PlayerObject, TheSpawnSearchReadsItsCapsuleFromThePlayerTemplate) {
    PlayerWorld w(0);
    NetworkGameManager& game = *MatchWorld::Manager(w.host());
    const SpawnCapsule standard = In(w.host(), [&] { return game.PlayerTemplateCapsule(); });
    EXPECT_EQ(standard.center, Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(standard.height, 2);
    EXPECT_FLOAT_EQ(standard.radius, 0.5f);

    // A template with another capsule: the search uses its numbers, and builds nothing that runs.
    MatchWorld world;
    engine::App& app = world.AddPeer("solo");
    world.StartSession(0);
    NetworkGameManager& other = *MatchWorld::Manager(app);
    In(app, [&] {
        app.RegisterTemplate("Giant", [](engine::GameObject& root) {
            root.AddComponent<net::NetworkObject>();
            auto& capsule = root.AddComponent<engine::CharacterController>();
            capsule.SetCenter({0, 2, 0});
            capsule.SetHeight(4);
            capsule.SetRadius(1.5f);
        });
        // The template is chosen by name, so it has to be registered under the same name in the
        // same app.
        other.playerNetworkObjectPrefab = "Giant";
    });
    const SpawnCapsule giant = In(app, [&] { return other.PlayerTemplateCapsule(); });
    EXPECT_EQ(giant.center, Vector3(0, 2, 0));
    EXPECT_FLOAT_EQ(giant.height, 4);
    EXPECT_FLOAT_EQ(giant.radius, 1.5f);
    world.Step();
    // No character is spawned in this world. A controller found after a frame would be one left
    // behind by reading the template.
    EXPECT_EQ(In(app, [&] { return app.FindObjectOfType<engine::CharacterController>(true); }), nullptr);
}

}  // namespace
