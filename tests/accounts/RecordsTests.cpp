/*
 * Exercises how DatabaseHandler loads and saves the player's cloud records. Each test signs a
 * client in, optionally puts stored JSON in place, and then compares three views: the objects in
 * memory, the texts sent by the game and what the service holds. The load tests cover defaults,
 * partial records and failures. The save tests cover which action runs and how several saves of
 * one key are merged, using the cloud wrapper's failure switches to force errors.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/DatabaseHandler.h"
#include "tests/accounts/AccountsWorld.h"

namespace {

using accountstest::Await;
using accountstest::ClientWorld;

// Defaults live in memory until something is saved, so both the list of sent saves and the stored
// data must still be empty after the load.
TEST(CloudRecords, ANewPlayerGetsTheDefaultsAndTheLoadWritesNothing) {
    ClientWorld world;
    DatabaseHandler& records = world.SignedInRecords();
    EXPECT_EQ(records.userDataObject.Username, "");
    EXPECT_EQ(records.userStatsObject.matchesWon, 0);
    EXPECT_EQ(records.currencyObject.Quazels, 100);
    EXPECT_EQ(engine::ToJson(records.equippedDataObject),
              R"({"HairColorId":"","SkinColorId":"","EyeColorId":"","OutfitPatternId":"","LobbyMapId":""})");
    // Goes through the list records by key; each must serialise with an empty array, not with a
    // missing or null member.
    for (const char* key :
         {DatabaseHandler::HAIR_COLOR_KEY, DatabaseHandler::SKIN_COLOR_KEY, DatabaseHandler::EYE_COLOR_KEY,
          DatabaseHandler::OUTFIT_PATTERN_KEY, DatabaseHandler::LOBBY_MAP_KEY})
        EXPECT_EQ(records.RecordText(key).find("[]") != std::string::npos, true) << key;
    EXPECT_TRUE(world.cloud->sent.empty());
    EXPECT_TRUE(world.Stored().empty());
}

TEST(CloudRecords, StoredRecordsLoadWithMissingMembersDefaultedAndListsDeduplicated) {
    ClientWorld world;
    DatabaseHandler& records =
        world.SignedInRecords({{"currency", R"({"extra":1})"},
                               {"user_stats", R"({"matchesWon":7})"},
                               {"shopItem_HairColor", R"({"HairColorsOwned":["HC#2"]})"}});
    EXPECT_EQ(records.currencyObject.Quazels, 100) << "a missing member keeps its default";
    EXPECT_EQ(records.userStatsObject.matchesWon, 7);
    // Adding an id that is already there changes nothing. The comparison is case-sensitive, so
    // "hc#2" counts as a new id and the list ends with two entries.
    records.hairColorObject.AddHairColor("HC#2");
    records.hairColorObject.AddHairColor("hc#2");
    EXPECT_EQ(records.hairColorObject.HairColorsOwned, (std::vector<std::string>{"HC#2", "hc#2"}));
}

TEST(CloudRecords, ANameRequestFailureTakesTheStoredNameOnlyWhenThereIsOne) {
    for (bool stored : {true, false}) {
        ClientWorld world;
        engine::GameObject& holder = world.app.CreateGameObject("Auth");
        AuthenticationManager& auth = holder.AddComponent<AuthenticationManager>();
        auth.playerName = "Before";
        // The error flag and the earlier name are set before the records load, because it is the
        // load that decides whether to replace them.
        auth.isNameReqError = true;
        DatabaseHandler& records = stored ? world.SignedInRecords({{"user_data", R"({"Username":"Kim"})"}})
                                          : world.SignedInRecords();
        (void)records;
        EXPECT_EQ(auth.playerName, stored ? "Kim" : "Before");
        // The flag is cleared just when a stored name was taken; without one, both the flag and
        // "Before" stay.
        EXPECT_EQ(auth.isNameReqError, !stored);
    }
}

TEST(CloudRecords, ACorruptRecordFailsTheLoadVisiblyAndIsNeverSavedOver) {
    ClientWorld world;
    Await(world.app, world.services().Authentication().SignInAnonymously());
    // Goes through inner(), beneath the recording wrapper, so this preparation does not show up in
    // the sent list that is checked below.
    Await(world.app,
          world.cloud->inner().Save({{"currency", "{not json"}, {"user_stats", R"({"matchesWon":3})"}}));
    DatabaseHandler& records = world.app.CreateGameObject("Services").AddComponent<DatabaseHandler>();
    engine::LogCapture log(world.app.log());
    records.LoadFullData();
    ASSERT_TRUE(world.StepUntil([&] { return records.isLoadFailed; }));
    EXPECT_FALSE(records.isDataLoaded);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"currency\" is not readable"));
    // The stats record is valid and holds 3, yet it stays at 0: one unreadable record rejects the
    // whole load, so memory never mixes loaded and default values.
    EXPECT_EQ(records.userStatsObject.matchesWon, 0) << "no record is taken from a failed load";

    bool failed = false;
    // After a failed load, memory holds defaults. Saving them would overwrite the player's real
    // record, so the save has to run its failure action and send nothing.
    records.SaveCurrencyData({}, [&] { failed = true; });
    world.Step(3);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(world.cloud->sent.empty());
    EXPECT_EQ(world.Stored().at("currency"), "{not json");
}

TEST(CloudRecords, AFailedServiceLoadRaisesNothing) {
    ClientWorld world;
    Await(world.app, world.services().Authentication().SignInAnonymously());
    world.cloud->failLoads = true;
    DatabaseHandler& records = world.app.CreateGameObject("Services").AddComponent<DatabaseHandler>();
    int loaded = 0;
    // Subscribed before the load starts, so a wrongly raised event would be counted.
    records.onDataLoaded.Add([&] { ++loaded; });
    engine::LogCapture log(world.app.log());
    records.LoadFullData();
    ASSERT_TRUE(world.StepUntil([&] { return records.isLoadFailed; }));
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "18998 E down"));
}

TEST(CloudRecords, ASaveRunsOneActionAndAFaultInItsSuccessActionIsOnlyLogged) {
    ClientWorld world;
    DatabaseHandler& records = world.SignedInRecords();
    records.userStatsObject.IncreamentMatchesWon();
    int successes = 0, failures = 0;
    records.SaveUserStats([&] { ++successes; }, [&] { ++failures; });
    // Waits for the sum, so whichever action runs ends the wait and the next check tells which one
    // it was.
    ASSERT_TRUE(world.StepUntil([&] { return successes + failures == 1; }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(world.Stored().at("user_stats"), R"({"matchesWon":1})");

    world.cloud->failNextSaves = 1;
    records.SaveUserStats([&] { ++successes; }, [&] { ++failures; });
    ASSERT_TRUE(world.StepUntil([&] { return failures == 1; }));
    EXPECT_EQ(successes, 1);
    // A failed save of the stats does not roll memory back, unlike a failed purchase in the shop.
    // The count stays 1, so a later save can still send it.
    EXPECT_EQ(records.userStatsObject.matchesWon, 1) << "memory keeps the caller's change";

    engine::LogCapture log(world.app.log());
    // The fault comes from the caller's action after the data was stored. Treating it as a failed
    // save would tell the caller that nothing was saved, so it is logged and failures stays at 1.
    records.SaveUserStats([] { throw std::runtime_error("boom"); }, [&] { ++failures; });
    ASSERT_TRUE(world.StepUntil([&] { return log.Contains(engine::LogLevel::Error, "boom"); }));
    EXPECT_EQ(failures, 1) << "the save was stored: no failure action";
}

TEST(CloudRecords, SavesOfOneKeyGoOneAtATimeAndTheLatestTextIsSentLast) {
    ClientWorld world;
    DatabaseHandler& records = world.SignedInRecords();
    int done = 0;
    // No step runs between the three saves. 101 goes out at once, 102 waits for it, and 103 takes
    // the place of 102 before it is sent, so the service sees 101 and then 103.
    for (int quazels : {101, 102, 103}) {
        records.currencyObject.Quazels = quazels;
        records.SaveCurrencyData([&] { ++done; });
    }
    records.SaveUserStats([&] { ++done; });  // another key goes beside them
    // Four completions for three sends: the caller whose text was replaced still gets its success
    // action, so nobody waits for ever.
    ASSERT_TRUE(world.StepUntil([&] { return done == 4; }));
    std::vector<std::string> currencyTexts;
    // Each entry is one save with its keys and texts. The stats save is in the same list and is
    // skipped here.
    for (const auto& items : world.cloud->sent)
        if (items.count("currency")) currencyTexts.push_back(items.at("currency"));
    EXPECT_EQ(currencyTexts, (std::vector<std::string>{R"({"Quazels":101})", R"({"Quazels":103})"}))
        << "the waiting text is replaced by the newest";
    EXPECT_EQ(world.Stored().at("currency"), R"({"Quazels":103})");
}

}  // namespace
