// Teams dealt, sent and spawned in their boxes; a pushable body taking knock-back from any peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "content/minigames/PushableBall.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/SpawnRange.h"
#include "game/minigames/teams/RBForce.h"
#include "game/minigames/teams/TeamCreator.h"
#include "game/player/AttackHandler.h"
#include "game/player/AttackTrigger.h"
#include "net/NetworkManager.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MiniGameWorld;

// Registering the template, listing it as a network prefab and instantiating it all use this one
// name, so the three must stay the same.
constexpr const char* kTeamsTemplate = "Test Teams";

// Two teams with boxes either side of the lobby's ground (or none with `teamCount` 0).
void RegisterTeams(engine::App& app, int teamCount) {
    // The count is captured by value because the template's builder runs later, after
    // RegisterTeams has returned.
    app.RegisterTemplate(kTeamsTemplate, [teamCount](engine::GameObject& root) {
        engine::App& a = root.app();
        root.AddComponent<net::NetworkObject>();
        auto& creator = root.AddComponent<TeamCreator>();
        for (int t = 0; t < teamCount; ++t) {
            engine::GameObject& box = a.CreateGameObject("Team Box", &root.transform());
            engine::GameObject& p1 = a.CreateGameObject("Point 1", &box.transform());
            engine::GameObject& p2 = a.CreateGameObject("Point 2", &box.transform());
            // Box 0 spans x from -10 to -6 and box 1 from 6 to 10, both with z from -3 to 3. That
            // puts their centres at -8 and 8.
            const float x = t == 0 ? -10.0f : 6.0f;
            p1.transform().SetPosition(engine::Vector3(x, 5, -3));
            p2.transform().SetPosition(engine::Vector3(x + 4, 5, 3));
            auto& range = box.AddComponent<SpawnRange>();
            range.point1 = engine::Ref<engine::GameObject>(p1);
            range.point2 = engine::Ref<engine::GameObject>(p2);
            TeamCreator::Team team;
            team.teamName = t == 0 ? "Yellow" : "Blue";
            team.teamSpawnRange = engine::Ref<SpawnRange>(range);
            team.spawnRotation = engine::Vector3(0, t == 0 ? 90.0f : -90.0f, 0);
            creator.teams.push_back(team);
        }
    });
    // The prefab is added when the menu scene is built, where the NetworkManager is looked up. A
    // scene without one is passed over.
    app.sceneManager().ExtendScene(Utils::MENU_SCENE, [](engine::App& a) {
        if (auto* manager = a.FindObjectOfType<net::NetworkManager>())
            manager->AddNetworkPrefab(kTeamsTemplate);
    });
}

// Peer p's copy of the host-spawned object of type T.
template <class T>
T* On(MiniGameWorld& w, size_t p) {
    return In(w.peer(p), [&] { return w.peer(p).FindObjectOfType<T>(); });
}

TeamCreator* SpawnTeams(MiniGameWorld& w) {
    In(w.host(), [&] {
        engine::GameObject& object =
            w.host().Instantiate(kTeamsTemplate, engine::Vector3(), engine::Quaternion::identity());
        (void)object.GetComponent<net::NetworkObject>()->Spawn(true);
    });
    // A client's copy exists only after the spawn has reached it and On gives null until then, so
    // stepping goes on until every peer has one.
    w.StepUntil([&] {
        for (size_t p = 0; p < w.size(); ++p)
            if (!On<TeamCreator>(w, p)) return false;
        return true;
    });
    return On<TeamCreator>(w, 0);
}

// The host spawns the ball high above the lobby; steps until client 1 has its copy.
RBForce* SpawnBall(MiniGameWorld& w) {
    RBForce* ball = In(w.host(), [&] {
        engine::GameObject& object =
            w.host().Instantiate(content::minigames::kSoccerBallTemplate, engine::Vector3(0, 20, 0),
                                 engine::Quaternion::identity());
        (void)object.GetComponent<net::NetworkObject>()->Spawn(true);
        return object.GetComponent<RBForce>();
    });
    // Null is returned when the copy never arrives, so the test stops at its assert instead of
    // using a ball the client doesn't know.
    return w.StepUntil([&] { return On<RBForce>(w, 1) != nullptr; }) ? ball : nullptr;
}

// Deals players to teams on the host with a counter on every peer, covering an uneven split, a
// host on its own and a creator without teams.
TEST(Teams, DealtRoundTheTeamsAndSentToEveryPeer) {
    struct Case {
        size_t clients;
        int teamCount;
        std::vector<size_t> sizes;  // empty: nothing dealt
    };
    // Four clients and the host make five players over two teams, so 3 and 2. The host alone fills
    // the first team and leaves the second empty. In the last case there is no team to deal to.
    for (const Case& c : {Case{4, 2, {3, 2}}, Case{0, 2, {1, 0}}, Case{3, 0, {}}}) {
        MiniGameWorld w(c.clients, false, [&](engine::App& app) { RegisterTeams(app, c.teamCount); });
        TeamCreator* host = SpawnTeams(w);
        ASSERT_NE(host, nullptr);
        std::vector<int> received(w.size(), 0);
        int assigned = 0;
        // The listeners are added before the dealing, so the first announcement is counted as
        // well; each peer has its own slot in `received`.
        for (size_t p = 0; p < w.size(); ++p)
            In(w.peer(p),
               [&, p] { On<TeamCreator>(w, p)->onReceivedTeamList.Add([&, p] { ++received[p]; }); });
        In(w.host(), [&] {
            host->onTeamsAssigned.Add([&] { ++assigned; });
            // Cleared first, so that finding it true after a deal without teams shows that the
            // dealing itself set it.
            NetworkGameManager::Instance()->isAllPlayersSpawned = false;
            host->AlottPlayersToTeams();
        });
        w.StepFor(0.3f);
        const std::string label =
            std::to_string(c.clients + 1) + " players, " + std::to_string(c.teamCount) + " teams";
        if (c.sizes.empty()) {
            EXPECT_EQ(assigned, 0) << label;
            EXPECT_EQ(received, std::vector<int>(w.size(), 0)) << label;
            // The spawn never runs: the flag still lets the round flow go on to its abort.
            EXPECT_TRUE(In(w.host(), [] { return NetworkGameManager::Instance()->isAllPlayersSpawned; }))
                << label;
            continue;
        }
        EXPECT_EQ(assigned, 1) << label;
        // A set drops repeated ids. If its size equals the number of players while the team sizes
        // add up to the same number, everyone was dealt exactly once.
        std::set<uint64_t> dealt;
        for (size_t t = 0; t < c.sizes.size(); ++t) {
            EXPECT_EQ(host->teams[t].teamMembers.size(), c.sizes[t]) << label << " team " << t;
            dealt.insert(host->teams[t].teamMembers.begin(), host->teams[t].teamMembers.end());
        }
        EXPECT_EQ(dealt.size(), c.clients + 1) << label;
        for (size_t p = 0; p < w.size(); ++p) {
            EXPECT_EQ(received[p], 1) << label << " peer " << p;
            TeamCreator* copy = On<TeamCreator>(w, p);
            EXPECT_TRUE(copy->isReceivedTeamMemberList) << label << " peer " << p;
            // Whole vectors are compared, so a peer must have the members in the host's order as
            // well.
            for (size_t t = 0; t < c.sizes.size(); ++t)
                EXPECT_EQ(copy->teams[t].teamMembers, host->teams[t].teamMembers) << label << " peer " << p;
        }
    }
}

// Deals four players, lets one go and searches the lists of the peers that remain, the host
// included.
TEST(Teams, ALeaverIsDroppedFromTheListsOnEveryPeer) {
    MiniGameWorld w(3, false, [](engine::App& app) { RegisterTeams(app, 2); });
    TeamCreator* host = SpawnTeams(w);
    In(w.host(), [&] { host->AlottPlayersToTeams(); });
    w.StepFor(0.3f);
    // The id is read before the peer leaves, as it is still needed for the search afterwards.
    const uint64_t leaver = w.id(3);
    w.Leave(3);
    w.StepFor(0.5f);
    for (size_t p = 0; p < 3; ++p)
        for (const TeamCreator::Team& team : On<TeamCreator>(w, p)->teams)
            EXPECT_EQ(std::count(team.teamMembers.begin(), team.teamMembers.end(), leaver), 0)
                << "peer " << p;
}

// Runs the host's spawn coroutine, looks at the roster in the step the flag comes up, and then
// measures where each character stands.
TEST(Teams, EachTeamSpawnsInItsBoxAndTheFlagWaitsForEverySearch) {
    MiniGameWorld w(3, false, [](engine::App& app) { RegisterTeams(app, 2); });
    TeamCreator* host = SpawnTeams(w);
    NetworkGameManager* manager = In(w.host(), [] { return NetworkGameManager::Instance().Get(); });
    In(w.host(), [&] {
        host->AlottPlayersToTeams();
        // Must be cleared before the coroutine starts; a flag left true would end the wait below
        // before anyone has spawned.
        manager->isAllPlayersSpawned = false;
        host->StartCoroutine(host->spawnAllPlayers());
    });
    bool allThereWhenFlagged = false;
    // The roster is read in the same step that first sees the flag. Looking later could hide a
    // flag raised too early, because the missing characters might have appeared by then.
    ASSERT_TRUE(w.StepUntil([&] {
        if (!manager->isAllPlayersSpawned) return false;
        allThereWhenFlagged = true;
        for (size_t i = 0; i < w.size(); ++i)
            if (!MiniGameWorld::Roster(w.host()).GetPlayerObject(w.id(i))) allThereWhenFlagged = false;
        return true;
    }));
    EXPECT_TRUE(allThereWhenFlagged);
    w.StepFor(0.1f);
    // The boxes lie 12 m apart; characters landing side by side may nudge each other a little.
    for (size_t t = 0; t < host->teams.size(); ++t) {
        const SpawnRange* box = host->teams[t].teamSpawnRange.Get();
        const engine::Vector3 centre = (box->lower() + box->upper()) * 0.5f;
        for (uint64_t id : host->teams[t].teamMembers) {
            PlayerManager* player = w.Character(0, w.PeerOf(id));
            ASSERT_NE(player, nullptr) << id;
            engine::Vector3 offset = player->transform().position() - centre;
            // The boxes lie at height 5 and the characters come down from there, so only the
            // distance along the ground counts.
            offset.y = 0;
            // A corner of the box is about 3.6 from its centre (2 by 3), which leaves some 1.4 for
            // nudging. The other box's centre is 16 away, so nobody in the wrong box can pass.
            EXPECT_LT(offset.magnitude(), 5.0f) << "team " << t << " member " << id;
        }
    }
}

// Sends each push from client 1 and reads the host's body, once with a light and once with a heavy
// mass.
TEST(PushableBody, TakesBoundedKnockBackSentByAnyPeer) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        engine::Vector3 direction;
        float force;
        bool pushed;               // the host moves the body and tells everyone
        engine::Vector3 velocity;  // the body's velocity right after the push
    };
    // The direction counts only by where it points: (0, 0, 2) with force 10 gives speed 10, not
    // 20. For (3, 0, 4) the length is 5, so the unit vector (0.6, 0, 0.8) times the limit of 10
    // gives (6, 0, 8).
    const Case cases[] = {
        {{0, 0, 2}, 10, true, {0, 0, 10}},
        {{0, 0, 0}, 10, true, {0, 0, 0}},      // a zero direction stops the body
        {{1e-6f, 0, 0}, 10, true, {0, 0, 0}},  // as does one too short to have a direction
        {{3, 0, 4}, 1e6f, true, {6, 0, 8}},    // held to the scene's largest swing, 10
        {{nan, 0, 1}, 10, false, {}},
        {{0, 0, 1}, inf, false, {}},
    };
    MiniGameWorld w(1);
    RBForce* ball = SpawnBall(w);
    ASSERT_NE(ball, nullptr);
    // The same velocities are expected for both masses: a push sets the speed, whatever the body
    // weighs.
    for (float mass : {0.45f, 50.0f})
        for (const Case& c : cases) {
            engine::Rigidbody& body = *ball->rb;
            // A body already moving tells the outcomes apart: a refused push leaves this velocity
            // as it is, while a zero direction has to bring it to rest.
            const engine::Vector3 moving(5, 1, -2);
            // Each case starts from the same state, so the speed, spin or sound left by one push
            // can't pass for the result of the next.
            In(w.host(), [&] {
                body.SetMass(mass);
                body.SetUseGravity(false);
                body.SetVelocity(moving);
                body.SetAngularVelocity(engine::Vector3(1, 2, 3));
                ball->playerHitSource->Stop();
            });
            RBForce* copy = On<RBForce>(w, 1);
            In(w.peer(1), [&] {
                // Silenced on the client as well, so that when the sound plays again it can only
                // come from the push sent next.
                copy->playerHitSource->Stop();
                copy->ApplyKnockbackRpc(c.direction, c.force);
            });
            // Read the body as soon as the client hears the push (no gravity or drag acts meanwhile).
            auto heard = [&] { return In(w.peer(1), [&] { return copy->playerHitSource->isPlaying(); }); };
            // An accepted push is awaited by its sound. A refused one gives no sign to wait for,
            // so a fixed time passes and nothing may have changed.
            if (c.pushed)
                w.StepUntil(heard, 20);
            else
                w.StepFor(0.3f);
            const std::string label = "mass " + std::to_string(mass) + " force " + std::to_string(c.force);
            const engine::Vector3 v = body.velocity();
            const engine::Vector3 expected = c.pushed ? c.velocity : moving;
            EXPECT_NEAR(v.x, expected.x, 1e-3f) << label;
            EXPECT_NEAR(v.z, expected.z, 1e-3f) << label;
            // A push also takes away the spin of (1, 2, 3) set above; a refused one isn't checked
            // for spin.
            if (c.pushed) EXPECT_NEAR(body.angularVelocity().magnitude(), 0, 1e-3f) << label;
            EXPECT_EQ(heard(), c.pushed) << label;
        }
}

}  // namespace

namespace {

// Goes through the attack trigger instead of calling the RPC directly: client 1 swings at its own
// copy of the ball and the host's body has to move.
TEST(PushableBody, AClientsSwingPushesItAlongTheSwingersView) {
    MiniGameWorld w(1);
    RBForce* ball = SpawnBall(w);
    ASSERT_NE(ball, nullptr);
    In(w.host(), [&] {
        // The ball starts at rest and without gravity, so the velocity read at the end comes from
        // the swing alone.
        ball->rb->SetUseGravity(false);
        ball->rb->SetVelocity(engine::Vector3());
    });
    RBForce* copy = On<RBForce>(w, 1);
    engine::Vector3 view;
    In(w.peer(1), [&] {
        PlayerManager* own = w.Character(1, 1);
        AttackTrigger* push = own->GetComponent<AttackHandler>()->pushAttack.Get();
        ASSERT_NE(push, nullptr);
        // The expected direction is the swinger's head view, or the trigger's own forward if there
        // is no head transform. It is taken at the moment of the swing, before the view can
        // change.
        view = own->headFocusTransform ? own->headFocusTransform->forward() : push->transform().forward();
        push->oneTimeHit = false;
        // The collider is that of the client's copy, so the hit has to travel to the host before
        // the body read below moves.
        push->OnTriggerEnter(*copy->GetComponent<engine::Collider>());
    });
    w.StepFor(0.2f);
    const engine::Vector3 v = ball->rb->velocity();
    // The default swing gives speed 10 along the view. Checking the length as well as x and z also
    // fixes the size of the vertical part, so a view tilted up or down must not lose speed.
    EXPECT_NEAR(v.x, view.x * 10, 1e-2f);
    EXPECT_NEAR(v.z, view.z * 10, 1e-2f);
    EXPECT_NEAR(v.magnitude(), 10, 1e-2f);
}

}  // namespace
