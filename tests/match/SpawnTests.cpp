// The host's spawn search on a real map: forbidden and occupied spots are skipped, every alive
// player gets a character, one search at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "game/accounts/cosmetics/NetworkCustomizationHandler.h"
#include "game/app/Utils.h"
#include "game/match/DataManager.h"
#include "game/match/MapManager.h"
#include "game/match/SpawnRange.h"
#include "game/minigames/items/Item.h"
#include "game/player/AttackHandler.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkObject.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

TEST(Spawning, SpawnAllPlayersSkipsForbiddenAndOccupiedSpotsAndPlacesEveryone) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    world.StartSession(2);
    engine::App& host = world.host();
    In(host, [] { NetworkGameManager::Instance()->LoadScene(content::kMapScene); });
    // The test spawns the players itself: the map's own spawning stays off.
    ASSERT_TRUE(world.StepUntil([&] { return In(host, [] { return MapManager::Instance().Get(); }); }));
    In(host, [] { MapManager::Instance()->dontSpawnPlayers = true; });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Manager(host)->allClientsLoadedScene; }));
    world.StepFor(0.1f);

    // The map's box runs from (-8, 6, -8) to (7, 6, 7): a unit draw u gives -8 + 16u on x and z.
    // Player 0: the middle (the "Non Spawn Area"), then A. Player 1: beside A (overlapping player 0's
    // capsule), then B. Player 2: on B (player 1's character, an "Other Player" on the host), then C.
    host.random().Script({0.5,  0, 0.5, 0.1, 0, 0.1, 0,  //
                          0.15, 0, 0.1, 0.8, 0, 0.8, 0,  //
                          0.8,  0, 0.8, 0.8, 0, 0.1, 0});
    engine::LogCapture log(host.log());
    In(host, [] {
        Utils::enableDebugLogs() = true;
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        SpawnRange* range = engine::App::Current().FindObjectOfType<SpawnRange>();
        game->StartCoroutine(
            game->SpawnAllPlayers(range->lower(), range->upper(), true, engine::Quaternion::identity()));
    });
    NetworkGameManager* game = MatchWorld::Manager(host);
    EXPECT_FALSE(game->isAllPlayersSpawned);
    ASSERT_TRUE(world.StepUntil([&] { return game->isAllPlayersSpawned; }));
    EXPECT_EQ(host.random().ScriptedLeft(), 0u);

    EXPECT_TRUE(log.Contains("Spawning 3 players.."));
    EXPECT_TRUE(log.Contains(
        "Spawnpoint (0.00, 2.00, 0.00) rejected! Reason not allowed spawn"));  // on the pit volume's top
    EXPECT_TRUE(log.Contains(
        "Overlapping so spawnpoint (-5.60, 1.00, -6.40)rejected! Number of colliders overlapping is 1"));
    EXPECT_TRUE(log.Contains("Spawnpoint (4.80, 4.00, 4.80) rejected! Reason not allowed spawn"));
    EXPECT_TRUE(
        log.Contains("[SERVER] Spawning client 2 at spawnpoint (4.80, 1.00, -6.40) found in 2 attempts"));

    const std::vector<engine::Vector3> expected = {{-6.4f, 1, -6.4f}, {4.8f, 1, 4.8f}, {4.8f, 1, -6.4f}};
    world.StepFor(0.5f);
    for (engine::App* app : world.peers) {
        for (uint64_t id = 0; id < 3; ++id) {
            net::NetworkObject* object =
                In(*app, [&] { return PlayerDataHandler::Instance()->GetPlayerObject(id); });
            ASSERT_NE(object, nullptr) << app->name() << " player " << id;
            const bool own = id == MatchWorld::ClientId(*app);
            EXPECT_EQ(object->gameObject().tag(), own ? "Player" : "Other Player") << app->name();
            if (app == &host || own) {
                const engine::Vector3 p = object->transform().position();
                // Other peers see an owner's position through the quantised transform state.
                const float tolerance = 4e-3f;
                EXPECT_NEAR(p.x, expected[id].x, tolerance) << app->name() << " player " << id;
                // Spawned 1 m above the ground, the character has dropped onto it by now.
                EXPECT_NEAR(p.y, expected[id].y - 1, 0.1) << app->name() << " player " << id;
                EXPECT_NEAR(p.z, expected[id].z, tolerance) << app->name() << " player " << id;
            }
        }
    }
}

TEST(Spawning, AFixedRotationIsKeptAndAModeWithoutHandlerSpawnsNothing) {
    MatchWorld world;
    world.AddPeer("host");
    world.StartSession(0);
    engine::App& host = world.host();
    const engine::Quaternion facing = engine::Quaternion::Euler(0, 90, 0);
    In(host, [&] {
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        SpawnRange* range = engine::App::Current().FindObjectOfType<SpawnRange>();
        game->StartCoroutine(game->SpawnClient(range->lower(), range->upper(), false, facing, 0));
    });
    NetworkGameManager* game = MatchWorld::Manager(host);
    ASSERT_TRUE(world.StepUntil([&] {
        return In(host, [] { return PlayerDataHandler::Instance()->GetPlayerObject(0) != nullptr; });
    }));
    world.StepUntil([&] { return !game->isBusy; });
    const engine::Quaternion r =
        In(host, [] { return PlayerDataHandler::Instance()->GetPlayerObject(0)->transform().rotation(); });
    EXPECT_NEAR(std::abs(r.x * facing.x + r.y * facing.y + r.z * facing.z + r.w * facing.w), 1.0, 1e-4);

    auto mode = std::make_shared<Game>();
    game->gamesData = {mode};
    game->choosenGameModeIndex = 0;
    const size_t before = In(host, [] {
        std::vector<net::NetworkObject*> all;
        engine::App::Current().FindObjectsOfType(all);
        return all.size();
    });
    In(host, [&] { game->SpawnGameHandler(); });
    world.Step();
    const size_t after = In(host, [] {
        std::vector<net::NetworkObject*> all;
        engine::App::Current().FindObjectsOfType(all);
        return all.size();
    });
    EXPECT_EQ(after, before);

    // A handler template the networking layer does not know is refused: logged, and not left behind
    // as an object that no peer but the host has.
    host.RegisterTemplate("Unregistered Handler",
                          [](engine::GameObject& root) { root.AddComponent<net::NetworkObject>(); });
    mode->gameHandlerScriptObject = "Unregistered Handler";
    engine::LogCapture log(host.log());
    In(host, [&] { game->SpawnGameHandler(); });
    world.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Spawning"));
    EXPECT_EQ(host.Find("Unregistered Handler"), nullptr);
}

}  // namespace

namespace {

TEST(ItemPass, AHitPassesAGivableItemToAVictimHoldingNothing) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) {
        engine::App& app = world.AddPeer(name);
        app.RegisterTemplate("Test Item", [](engine::GameObject& root) {
            root.AddComponent<net::NetworkObject>();
            root.AddComponent<Item>().giveItemOnHittedPlayer = true;
        });
        MatchWorld::Net(app)->AddNetworkPrefab("Test Item");
    }
    world.StartSession(2);
    engine::App& host = world.host();
    engine::LogCapture log(host.log());
    Item* item = In(host, [] {
        Item& it = *engine::App::Current().Instantiate("Test Item").GetComponent<Item>();
        it.SetHolder(1);
        EXPECT_EQ(it.GetNetworkObject()->SpawnWithOwnership(1, true), net::SpawnResult::Ok);
        PlayerDataHandler::Instance()->SetHoldingItem(1, &it);
        Utils::enableDebugLogs() = true;
        return &it;
    });
    world.StepFor(0.2f);

    In(host, [] { NetworkGameManager::Instance()->OnHittedPlayer(0, 2); });  // the attacker holds nothing
    EXPECT_EQ(item->holderID, 1u);
    In(host, [&] {
        PlayerDataHandler::Instance()->SetHoldingItem(2, item);
        NetworkGameManager::Instance()->OnHittedPlayer(1, 2);  // the victim already holds one
    });
    EXPECT_TRUE(log.Contains("Player 2 is already holding item"));
    EXPECT_EQ(item->holderID, 1u);
    // The hit notice of the attack relay reaches the match manager on the host.
    In(host, [&] {
        PlayerDataHandler::Instance()->SetHoldingItem(2, nullptr);
        AttackHandler::onHittedPlayer().Raise(1, 2);
    });
    EXPECT_EQ(item->holderID, 2u);
    EXPECT_EQ(item->GetNetworkObject()->OwnerClientId(), 2u);
    world.StepFor(0.2f);
    Item* onVictim = In(world.peer(2), [] { return engine::App::Current().FindObjectOfType<Item>(); });
    ASSERT_NE(onVictim, nullptr);
    EXPECT_EQ(onVictim->holderIdVariable.Value(), 2u);
    EXPECT_TRUE(onVictim->IsOwner());
}

TEST(DataManager, TheHostDressesAnAvatarOnEveryPeer) {
    MatchWorld world;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    world.StartSession(1);
    // An avatar nobody owns, as the winner scene shows.
    net::NetworkObject* avatar = In(world.host(), [] {
        return NetworkGameManager::Instance()->SpawnClient(0, engine::Vector3(0, 1, 0), {}, false, false);
    });
    ASSERT_NE(avatar, nullptr);
    EXPECT_FALSE(avatar->IsPlayerObject());
    world.StepFor(0.2f);
    auto avatarOn = [](engine::App& app) {
        return In(app, [] {
            std::vector<DataManager*> all;
            engine::App::Current().FindObjectsOfType(all);
            return all.size() == 1 ? all[0] : nullptr;
        });
    };
    DataManager* onClient = avatarOn(world.peer(1));
    ASSERT_NE(onClient, nullptr);
    engine::LogCapture clientLog(world.peer(1).log());
    PlayerData forged;
    forged.playerName = "Forged";
    In(world.peer(1), [&] { onClient->CopyPlayerDataRpc(forged); });  // only the host may dress it
    PlayerData winner = MatchWorld::Roster(world.host())->GetPlayerData(1);
    In(world.host(), [&] { avatarOn(world.host())->CopyPlayerDataRpc(winner); });
    world.StepFor(0.2f);
    EXPECT_EQ(avatarOn(world.host())->gameObject().name(), "c1");
    EXPECT_EQ(onClient->gameObject().name(), "c1");
    // The record's looks reach the avatar's recolouring on every peer.
    for (DataManager* copy : {avatarOn(world.host()), onClient})
        EXPECT_TRUE(copy->GetComponent<NetworkCustomizationHandler>()->isCustomizationApplied);
    EXPECT_TRUE(clientLog.Contains(engine::LogLevel::Warning, "CopyPlayerDataRpc"));
}

}  // namespace
