/*
 * Checks that avatars take on the colours named by cosmetic ids. The first test runs a host and
 * two clients, gives each its own equipped record, spawns three avatars and compares the colours
 * that each peer ends up with. The second uses one avatar and calls ApplyCustomization directly,
 * so slot order and the reset between records can be checked without a network. Both fill the same
 * small catalogue, and ids in the records become colours through it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/cosmetics/CosmeticsData.h"
#include "game/accounts/cosmetics/MaterialModifier.h"
#include "game/accounts/cosmetics/NetworkCustomizationHandler.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "net/NetworkObject.h"
#include "tests/match/MatchWorld.h"
#include "tests/support/TempDir.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;
using MM = MaterialModifier;

// The three colours differ in every pair, so an avatar dressed in another player's hair colour
// fails the comparison. The index doubles as the peer index and the client id: peer 2 equips HC#2
// and its avatar must show kHair[2].
const engine::Color kHair[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Listed in the order the slots take them: shirt, belt, pants, shoes. Four different values make a
// swapped pair of slots visible.
const engine::Color kOutfit[] = {{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}, {0.4f, 0, 0}};

// Needs one call per app, because the catalogue component belongs to the app it was created in.
void FillCatalogue(CosmeticsData& data) {
    for (int i = 0; i < 3; ++i) data.hairColors.push_back({{"HC#" + std::to_string(i), "", kHair[i], 0}});
    data.eyeColors.push_back({{"EC#1", "", {0.5f, 0.5f, 0}, 0}});
    data.outfitPatterns.push_back({"OP#1", "", kOutfit[0], kOutfit[1], kOutfit[2], kOutfit[3], 0});
}

TEST(Cosmetics, EveryPeerDressesEveryAvatarInItsOwnersColours) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    for (size_t i = 0; i < 3; ++i) {
        // Runs inside that peer's app, so the current app and the singletons looked up there are
        // the peer's own. The records are in place before the session starts and the avatars
        // spawn.
        In(world.peer(i), [&] {
            engine::App& app = engine::App::Current();
            FillCatalogue(app.CreateGameObject("CosmeticsData").AddComponent<CosmeticsData>());
            engine::GameObject& holder = app.CreateGameObject("Services");
            app.DontDestroyOnLoad(holder);
            auto& records = holder.AddComponent<DatabaseHandler>();
            records.equippedDataObject.HairColorId = "HC#" + std::to_string(i);
            // One owner wears an outfit and two do not, which lets the later check prove both that
            // the outfit arrives and that it does not spill onto avatars 0 and 2.
            if (i == 1) records.equippedDataObject.OutfitPatternId = "OP#1";
        });
    }
    world.StartSession(2);
    In(world.host(), [] {
        for (uint64_t id : {0, 1, 2})
            NetworkGameManager::Instance()->SpawnClient(id, engine::Vector3(float(id) * 3, 1, 0), {}, true,
                                                        false);
    });
    auto modifier = [&](engine::App& app, uint64_t id) {
        return In(app, [&]() -> MM* {
            // A peer may not know the player object yet. The null result lets the wait below keep
            // polling instead of crashing.
            net::NetworkObject* o = PlayerDataHandler::Instance()->GetPlayerObject(id);
            return o ? o->GetComponent<MM>() : nullptr;
        });
    };
    ASSERT_TRUE(world.StepUntil([&] {
        for (engine::App* app : world.peers)
            for (uint64_t id : {0, 1, 2})
                if (!modifier(*app, id)) return false;
        return true;
    }));
    // The wait above proves that the components exist, not that the colours have reached them, so
    // a little more time passes before comparing.
    world.StepFor(0.1f);
    for (engine::App* app : world.peers) {
        for (uint64_t id : {0, 1, 2}) {
            MM* looks = modifier(*app, id);
            EXPECT_EQ(looks->materialColors[MM::HAIR_MAT_INDEX], kHair[id])
                << app->name() << " avatar " << id;
            const bool outfit = id == 1;
            EXPECT_EQ(looks->materialColors[MM::SHIRT_MAT_INDEX] == kOutfit[0], outfit) << app->name();
            // No peer equips an eye colour, so this slot must keep its original even on avatar 1,
            // where other slots change.
            EXPECT_EQ(looks->materialColors[MM::EYE_MAT_INDEX],
                      looks->originalMaterialColors[MM::EYE_MAT_INDEX]);
        }
    }
}

TEST(Cosmetics, ASecondRecordStartsFromTheDefaultLookAndOutfitColoursLandInSlotOrder) {
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "client", .dataDir = dir.path()}};
    engine::App::Scope scope(app);
    FillCatalogue(app.CreateGameObject("CosmeticsData").AddComponent<CosmeticsData>());
    engine::GameObject& avatar = app.CreateGameObject("Avatar");
    MM& looks = avatar.AddComponent<MM>();
    auto& dresser = avatar.AddComponent<NetworkCustomizationHandler>();
    // A copy, not a reference, so it still holds the default look after the colours are changed.
    const std::vector<engine::Color> original = looks.materialColors;

    PlayerData first;
    first.hairColorID = "HC#2";
    first.eyeColorID = "EC#1";
    first.outfitPatternID = "OP#1";
    dresser.ApplyCustomization(first);
    EXPECT_EQ(looks.materialColors[MM::SHIRT_MAT_INDEX], kOutfit[0]);
    EXPECT_EQ(looks.materialColors[MM::BELT_MAT_INDEX], kOutfit[1]);
    EXPECT_EQ(looks.materialColors[MM::PANT_MAT_INDEX], kOutfit[2]);
    EXPECT_EQ(looks.materialColors[MM::SHOES_MAT_INDEX], kOutfit[3]);

    // Each field misses in its own way: the hair id differs in case, the eye id is blank and the
    // outfit id is never set. All three must lead back to the default, not to what the first
    // record left.
    PlayerData second;
    second.hairColorID = "hc#1";  // another case: not in the catalogue
    second.eyeColorID = "  ";
    dresser.ApplyCustomization(second);
    EXPECT_EQ(looks.materialColors, original) << "nothing of the first record stays";
}

}  // namespace
